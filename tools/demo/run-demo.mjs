// The main job, driven: lays out a sandbox drive C: with profiles, caches and
// a stand-in PowerShell, starts the host under a virtual display, presses
// Start, answers Yes and lets the whole tune-up run. Leaves screenshots of
// each phase, the host's log with the page's console, the commands PowerShell
// was given, and listings of the drive before and after. The host is the test
// build's observed one: the page as it ships, with the readiness mark and the
// probe by which the run is followed.
//   node tools/demo/run-demo.mjs <host executable> <drive folder> <output folder>
import { mkdir, writeFile } from 'node:fs/promises'
import { join, resolve } from 'node:path'
import { HostSession, openDisplay } from '../../tests/e2e/session.mjs'
import { listFiles, prepareDrive, readJournal } from '../../tests/e2e/fixture.mjs'
import { driveTuneUp } from '../../tests/e2e/tune-up-run.mjs'

const [executable, drive, output] = process.argv.slice(2).map((path) => resolve(path))
await mkdir(output, { recursive: true })
const journal = join(output, 'powershell-journal.jsonl')
await prepareDrive(drive, journal)
await writeFile(join(output, 'drive-before.txt'), (await listFiles(drive)).join('\n') + '\n')

const screen = await openDisplay()
const host = await HostSession.start({ executable, display: screen.display })
let exitCode = 1
try {
  const { window, phases } = await driveTuneUp(host, output)
  const ended = await host.close(window)
  exitCode = ended.code === 0 ? 0 : 1
  const seconds = (ms) => (ms / 1000).toFixed(1)
  console.log(`run: confirmed at ${seconds(phases.confirming)} s, running from ${seconds(phases.running)} s, finished at ${seconds(phases.finished)} s; host ended with ${JSON.stringify(ended)}`)
} finally {
  host.kill()
  await screen.close()
  await writeFile(join(output, 'host.log'), host.lines.join('\n') + '\n')
  await writeFile(join(output, 'page-console.log'), host.consoleLines().join('\n') + '\n')
  await writeFile(join(output, 'drive-after.txt'), (await listFiles(drive)).join('\n') + '\n')
}
const commands = await readJournal(journal)
console.log(`PowerShell was started ${commands.length} times; the journal, the page's console, listings and screenshots are in ${output}`)
process.exit(exitCode)
