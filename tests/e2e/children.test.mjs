// Closing the window ends the programs that the page started and that still
// run, and what they started: the host ends them before it ends itself, with
// exit status 0.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { chmod, mkdir, rm, writeFile } from 'node:fs/promises'
import { join } from 'node:path'
import { HostSession, openDisplay, waitFor } from './session.mjs'
import { powerShellOf } from './fixture.mjs'

const executable = process.env.TARNWICK_LINGERING
const drive = process.env.DRIVE_C
const skip = (!executable || !drive) && 'TARNWICK_LINGERING and DRIVE_C are needed'

// A stand-in PowerShell that starts a program of its own, says both process
// ids and then runs until it is ended, as the same process (exec keeps the id).
const lingering = `#!/bin/sh
sleep 600 &
echo "running as $$ with $!"
exec sleep 600
`

/**
 * The state letter and start time of a process, or null when there is none.
 * Together they tell the process apart from a later one given the same id.
 */
function processStatus(pid) {
  let stat
  try {
    stat = readFileSync(`/proc/${pid}/stat`, 'utf8')
  } catch {
    return null
  }
  // The command name, in parentheses, may hold spaces: the fields follow its end.
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ')
  return { state: fields[0], startTime: fields[19] }
}

/** Whether the process that started at `startTime` still runs (a zombie has ended). */
function stillRuns(pid, startTime) {
  const status = processStatus(pid)
  return status !== null && status.startTime === startTime && status.state !== 'Z'
}

test('closing the window ends a program the page started that still runs, with what it started, and the host ends with status 0', { skip }, async (t) => {
  const powershell = powerShellOf(drive)
  await mkdir(join(powershell, '..'), { recursive: true })
  await writeFile(powershell, lingering)
  await chmod(powershell, 0o755)
  const screen = await openDisplay()
  const host = await HostSession.start({ executable, display: screen.display })
  let pid = null
  let startTime = null
  let started = null
  let startedTime = null
  t.after(async () => {
    if (pid !== null && stillRuns(pid, startTime)) process.kill(pid, 'SIGKILL')
    if (started !== null && stillRuns(started, startedTime)) process.kill(started, 'SIGKILL')
    host.kill()
    await host.exited
    await screen.close()
    await rm(powershell, { force: true })
  })

  pid = Number((await host.waitForLine(/CONSOLE LOG lingering started (\d+)$/))[1])
  const said = await host.waitForLine(/CONSOLE LOG lingering event (.*)$/)
  const { event, payload } = JSON.parse(said[1])
  const ids = /^running as (\d+) with (\d+)$/.exec(payload)
  assert.deepEqual({ event, id: ids && Number(ids[1]) }, { event: 'Stdout', id: pid }, 'the program the host started says the id it answered')
  started = Number(ids[2])
  startTime = processStatus(pid)?.startTime ?? null
  startedTime = processStatus(started)?.startTime ?? null
  assert.ok(startTime !== null && stillRuns(pid, startTime), `process ${pid} runs while the window is open`)
  assert.ok(startedTime !== null && stillRuns(started, startedTime), `process ${started} runs while the window is open`)

  const ended = await host.close(await host.windowId())
  const ends = await waitFor(() => !stillRuns(pid, startTime), `process ${pid} to end`).catch(() => false)
  const startedEnds = await waitFor(() => !stillRuns(started, startedTime), `process ${started} to end`).catch(() => false)
  assert.deepEqual({ host: ended, programEnded: ends, whatItStartedEnded: startedEnds },
    { host: { code: 0, signal: null }, programEnded: true, whatItStartedEnded: true })
  // The answer and the program's first line may reach the page in either order.
  assert.deepEqual(host.consoleLines().filter((line) => line.startsWith('lingering ')).sort(),
    [`lingering event ${said[1]}`, `lingering started ${pid}`], 'the run had no further event: the window closed while it ran')
})
