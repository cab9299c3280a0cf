// A page replaced while one of its calls is under way: the host drops the
// late answer with a warning on the console, and the new document, whose
// handles are the same numbers, gets only its own answers.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { execFile } from 'node:child_process'
import { mkdir, rm, writeFile } from 'node:fs/promises'
import { join } from 'node:path'
import { promisify } from 'node:util'
import { HostSession, openDisplay } from './session.mjs'

const executable = process.env.TARNWICK_RELOADING
const drive = process.env.DRIVE_C
const skip = (!executable || !drive) && 'TARNWICK_RELOADING and DRIVE_C are needed'

test('an answer for a replaced page is dropped with a warning and reaches no call of the new page', { skip }, async (t) => {
  // The first page's read waits on this pipe until the test writes to it.
  const folder = join(drive, 'Users', 'reload')
  await rm(folder, { recursive: true, force: true })
  await mkdir(folder, { recursive: true })
  await promisify(execFile)('mkfifo', [join(folder, 'pipe')])
  const screen = await openDisplay()
  const host = await HostSession.start({ executable, display: screen.display })
  t.after(async () => {
    host.kill()
    await host.exited
    await screen.close()
    await rm(folder, { recursive: true, force: true })
  })

  await host.waitForLine(/CONSOLE LOG second page asked$/)
  const question = await host.windowId('Second page')
  // The replaced page's read is answered while the new page's question, under
  // the same handles, still waits.
  await writeFile(join(folder, 'pipe'), 'late text')
  await host.waitForLine(/CONSOLE WARN answer for call 1 arrived after the page was replaced; dropped$/)
  await host.key(question, 'Return')
  await host.waitForLine(/CONSOLE LOG second page (answer|failed) /)

  assert.deepEqual(host.consoleLines().filter((line) => line.includes(' page ')), ['second page asked', 'second page answer true'])
  assert.deepEqual(host.consoleLines('WARN'), ['answer for call 1 arrived after the page was replaced; dropped'])
  assert.deepEqual(host.consoleLines('ERROR'), [])
  assert.deepEqual(await host.close(await host.windowId()), { code: 0, signal: null })
})
