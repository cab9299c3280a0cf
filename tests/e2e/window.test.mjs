// The real host in a real window: start-up, the window's settings, the page
// loaded from the asset store and a call through the bridge.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { spawn } from 'node:child_process'
import { mkdir, rm, writeFile } from 'node:fs/promises'
import { userInfo } from 'node:os'
import { dirname, join } from 'node:path'
import { HostSession, openDisplay, waitFor } from './session.mjs'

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

test('the window cannot be resized, stays above ordinary windows and opens in the middle of the screen', async (t) => {
  assert.ok(marked, 'TARNWICK_MARKED names the host executable with the readiness mark')
  const screen = await openDisplay()
  const host = await HostSession.start({ executable: marked, display: screen.display })
  t.after(async () => { host.kill(); await host.exited; await screen.close() })
  await host.waitForLine(/CONSOLE LOG page ready: /)
  const id = await host.windowId()
  const client = await host.geometry(id)

  await t.test('its size hints hold it at its client size', async () => {
    const hints = await host.property(id, 'WM_NORMAL_HINTS')
    const size = (kind) => hints.match(new RegExp(`program specified ${kind} size: (\\d+) by (\\d+)`))?.slice(1).map(Number)
    assert.deepEqual({ minimum: size('minimum'), maximum: size('maximum') },
      { minimum: [client.width, client.height], maximum: [client.width, client.height] }, hints)
    assert.deepEqual([client.width, client.height], [575, 350])
  })

  await t.test('it asks to be kept above, and stays above an ordinary window brought to the front', async (t) => {
    assert.match(await host.property(id, '_NET_WM_STATE'), /\b_NET_WM_STATE_ABOVE\b/)
    const other = spawn('xmessage', ['-title', 'An ordinary window', 'in front'], { stdio: 'ignore', env: { ...process.env, DISPLAY: screen.display } })
    t.after(() => other.kill())
    const otherId = await host.windowId('An ordinary window')
    await host.x('xdotool', 'windowactivate', '--sync', otherId)
    await host.waitForFocus(otherId)
    // The window manager's list runs from the bottom of the stack to its top.
    const stacking = (await host.x('xprop', '-root', '_NET_CLIENT_LIST_STACKING')).match(/0x[0-9a-f]+/g).map(Number)
    assert.ok(stacking.indexOf(Number(otherId)) >= 0 && stacking.indexOf(Number(id)) > stacking.indexOf(Number(otherId)),
      `the host's window ${id} is above the ordinary window ${otherId} in ${stacking}`)
  })

  // The icon is given once the page has loaded, out of the way of the first
  // showing: it is there by the time the page is ready, or soon after.
  await t.test('it carries the application icon, 256 pixels square', async () => {
    // Read in part, xprop names the first icon's size and shows no pixels.
    const icon = await waitFor(async () => (await host.x('xprop', '-id', id, '-len', '8', '_NET_WM_ICON')).match(/Icon \((\d+) x (\d+)\)/),
      'the window icon')
    assert.deepEqual(icon.slice(1).map(Number), [256, 256])
  })

  // The frame, title bar included, is what lies in the middle, not the
  // client area alone: that would leave the frame half its title bar low.
  // The window is placed once its frame is known, which may come after the
  // page is ready: the check waits for that, and then holds to one pixel.
  await t.test('its frame is centred on the screen', async () => {
    const { width, height } = await host.screenSize()
    // Within one pixel: an odd difference of sizes cannot be halved exactly.
    const placed = async () => {
      const frame = await host.frame(id)
      const offCentre = { x: Math.abs(frame.x - (width - frame.width) / 2), y: Math.abs(frame.y - (height - frame.height) / 2) }
      return { frame, offCentre, centred: offCentre.x <= 1 && offCentre.y <= 1 }
    }
    await waitFor(async () => (await placed()).centred, 'the frame in the middle of the screen').catch(() => {})
    const { frame, offCentre, centred } = await placed()
    assert.ok(centred, `frame ${JSON.stringify(frame)} on a ${width} × ${height} screen is off the middle by ${JSON.stringify(offCentre)}`)
  })

  // A tool, not a browser: the web view's own menu (Reload among its items)
  // does not open on a right-click. A menu opens within moments; none in
  // two seconds is none at all.
  await t.test('a right-click on the page opens no menu', async () => {
    const shown = async () => new Set((await host.x('xdotool', 'search', '--onlyvisible', '--name', '.*').catch(() => '')).split('\n').filter(Boolean))
    const before = await shown()
    await host.x('xdotool', 'mousemove', '--window', id, '280', '250', 'click', '3')
    const opened = await waitFor(async () => [...await shown()].find((window) => !before.has(window)), 'a menu', 2000).catch(() => undefined)
    assert.equal(opened, undefined, `window ${opened} opened on a right-click`)
  })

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
