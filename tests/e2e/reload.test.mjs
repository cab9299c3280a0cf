// A page replaced while its calls are under way: the host drops the late
// events and the late answer (the answer with a warning on the console), and
// the new document, whose handles are the same numbers, gets only its own.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { execFile } from 'node:child_process'
import { existsSync } from 'node:fs'
import { chmod, mkdir, rm, writeFile } from 'node:fs/promises'
import { join } from 'node:path'
import { promisify } from 'node:util'
import { HostSession, openDisplay, waitFor } from './session.mjs'
import { powerShellOf } from './fixture.mjs'

const run = promisify(execFile)
const executable = process.env.TARNWICK_RELOADING
const drive = process.env.DRIVE_C
const skip = (!executable || !drive) && 'TARNWICK_RELOADING and DRIVE_C are needed'

test('events and an answer for a replaced page are dropped and reach no call of the new page', { skip }, async (t) => {
  // The first page's program and its read each wait on a pipe until the test
  // writes to it; the program then writes a line and says it has ended.
  const folder = join(drive, 'Users', 'reload')
  const [output, answer, ended] = ['output', 'answer', 'ended'].map((name) => join(folder, name))
  await rm(folder, { recursive: true, force: true })
  await mkdir(folder, { recursive: true })
  await run('mkfifo', [output, answer])
  const powershell = powerShellOf(drive)
  await mkdir(join(powershell, '..'), { recursive: true })
  await writeFile(powershell, `#!/bin/sh\ncat '${output}'\ntouch '${ended}'\n`)
  await chmod(powershell, 0o755)
  const screen = await openDisplay()
  const host = await HostSession.start({ executable, display: screen.display })
  t.after(async () => {
    host.kill()
    await host.exited
    await screen.close()
    await rm(folder, { recursive: true, force: true })
    await rm(powershell, { force: true })
  })

  await host.waitForLine(/CONSOLE LOG second page asked$/)
  const question = await host.windowId('Second page')
  // The replaced page's run ends and its read is answered while the new
  // page's question, under the same handles, still waits.
  await writeFile(output, 'late line\n')
  await waitFor(() => existsSync(ended), 'the first page\'s program to end')
  await writeFile(answer, 'late text')
  await host.waitForLine(/CONSOLE WARN answer for call 4 arrived after the page was replaced; dropped$/)
  await host.key(question, 'Return')
  await host.waitForLine(/CONSOLE LOG second page (answer|failed) /)

  assert.deepEqual(host.consoleLines().filter((line) => line.includes(' page ')), ['second page asked', 'second page answer true'])
  assert.deepEqual(host.consoleLines('WARN'), ['answer for call 4 arrived after the page was replaced; dropped'])
  assert.deepEqual(host.consoleLines('ERROR'), [])
  assert.deepEqual(await host.close(await host.windowId()), { code: 0, signal: null })
})
