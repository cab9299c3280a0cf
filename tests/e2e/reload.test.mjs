// A page replaced while its calls are under way: the host drops the late
// events and the late answer (the answer with a warning on the console), and
// the new document, whose handles are the same numbers, gets only its own;
// what the host sent before it knew of the new document is dropped by the
// new document itself.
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
const streaming = process.env.TARNWICK_STREAMING
const skipStreaming = (!streaming || !drive) && 'TARNWICK_STREAMING and DRIVE_C are needed'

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
  // The host answers calls on its workers, so the run's own answer (call 2)
  // may also come after the quicker call that set off the reload, on a busy
  // machine: it is then dropped the same way.
  const runAnswer = 'answer for call 2 arrived after the page was replaced; dropped'
  assert.deepEqual(host.consoleLines('WARN').filter((line) => line !== runAnswer), ['answer for call 4 arrived after the page was replaced; dropped'])
  assert.deepEqual(host.consoleLines('ERROR'), [])
  assert.deepEqual(await host.close(await host.windowId()), { code: 0, signal: null })
})

test('a page replaced again and again while output streams in runs no event of an old document', { skip: skipStreaming }, async (t) => {
  // Document <n> runs "stream <n>": many lines naming it, then a mark that it
  // has ended; the last document runs "wait <n>", which ends once the first
  // n have.
  const folder = join(drive, 'Users', 'streaming')
  await rm(folder, { recursive: true, force: true })
  await mkdir(folder, { recursive: true })
  const powershell = powerShellOf(drive)
  await mkdir(join(powershell, '..'), { recursive: true })
  await writeFile(powershell, `#!/bin/sh
set -- $2
case "$1" in
  stream) seq -f "document $2 line %g" 1 3000; touch '${folder}'/ended-$2 ;;
  wait) i=1; while [ $i -le $2 ]; do
          while [ ! -e '${folder}'/ended-$i ]; do sleep 0.05; done
          i=$((i + 1))
        done
        echo 'all ended' ;;
esac
`)
  await chmod(powershell, 0o755)
  const screen = await openDisplay()
  const host = await HostSession.start({ executable: streaming, display: screen.display })
  t.after(async () => {
    host.kill()
    await host.exited
    await screen.close()
    await rm(folder, { recursive: true, force: true })
    await rm(powershell, { force: true })
  })

  await host.waitForLine(/CONSOLE LOG (last document done|document \d+ failed .*)$/, 120000)
  // What the host sent before it knew of a new document reaches that
  // document: it must be dropped there for naming another document, never
  // looked up by its handle among the new document's own callbacks.
  const warnings = host.consoleLines('WARN')
  const dropped = warnings.filter((line) => /^event for callback \d+ arrived after the page was replaced; dropped$/.test(line))
  t.diagnostic(`events dropped by the documents they reached: ${dropped.length}`)
  assert.deepEqual(warnings.filter((line) => /^callback \d+ does not exist in this page; dropped$/.test(line)), [],
    'events of a replaced document were run by their handle in a new one')
  assert.deepEqual(host.consoleLines(), ['last document done'])
  assert.deepEqual(warnings.filter((line) => !dropped.includes(line)), [])
  assert.deepEqual(host.consoleLines('ERROR'), [])
  assert.deepEqual(await host.close(await host.windowId()), { code: 0, signal: null })
})
