// The real host in a real window: start-up, the window's settings, the page
// loaded from the asset store and a call through the bridge.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdir, rm, writeFile } from 'node:fs/promises'
import { userInfo } from 'node:os'
import { dirname, join } from 'node:path'
import { HostSession, openDisplay } from './session.mjs'

const executable = process.env.TARNWICK
const marked = process.env.TARNWICK_MARKED
const artefacts = process.env.E2E_ARTEFACTS ?? 'out/e2e'

test('the host opens its window, serves the page and answers the bridge', async (t) => {
  assert.ok(marked, 'TARNWICK_MARKED names the host executable with the readiness mark')
  const screen = await openDisplay()
  const host = await HostSession.start({ executable: marked, display: screen.display })
  t.after(async () => { host.kill(); await screen.close() })

  const [, path] = await host.waitForLine(/CONSOLE LOG page ready: (.*)$/)
  assert.equal(path, marked, 'get_executable_name answers the full path of the running program')

  const id = await host.windowId()
  const geometry = await host.geometry(id)
  assert.deepEqual([geometry.width, geometry.height], [575, 350])
  assert.equal(await host.x('xdotool', 'getwindowname', id), 'Tarnwick ~ 2023')
  await host.screenshot(join(artefacts, 'window.png'))

  assert.deepEqual(await host.close(id), { code: 0, signal: null })
})

test('a start-up failure is reported on the error stream and ends the host with a failure status', async (t) => {
  assert.ok(executable, 'TARNWICK names the host executable')
  const drive = process.env.DRIVE_C
  const appData = join(drive, 'Users', userInfo().username, 'AppData')
  const cases = [
    ['no display', '', async () => {}, /^error while running tarnwick application: cannot open the display$/],
    ['the web view data folder cannot be created', null, async () => {
      await rm(appData, { recursive: true, force: true })
      await mkdir(dirname(appData), { recursive: true })
      await writeFile(appData, 'a file where the folder belongs')
    }, /^error while running tarnwick application: cannot create folder C:\\Users\\.*\\AppData\\Local\\com\.tarnwick\.application: /],
  ]
  for (const [label, display, arrange, message] of cases) {
    await t.test(label, async (t) => {
      await arrange()
      t.after(() => rm(appData, { recursive: true, force: true }))
      const screen = display === null ? await openDisplay() : { display, close: async () => {} }
      const host = await HostSession.start({ executable, display: screen.display })
      const ended = await host.exited
      await screen.close()
      assert.notEqual(ended.code, 0)
      assert.match(host.lines.join('\n'), message)
    })
  }
})
