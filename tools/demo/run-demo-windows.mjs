// The Windows main job, driven: tarnwick.exe under Wine with its page drawn
// by a headless Chromium (the stand-in WebView2 loader's Chromium mode), on
// the Wine prefix's drive laid out with profiles, caches and temporary files
// and a stand-in powershell.exe beside the host. Presses Start, answers Yes
// on Wine's screen and lets the whole tune-up run. Leaves the page's
// screenshots, the page's console, the commands PowerShell was given and
// listings of the drive before and after.
//   node tools/demo/run-demo-windows.mjs <stand-in host folder> <stand-in powershell.exe> <output folder>
// WINEPREFIX names the prefix, whose server runs; DISPLAY the X display.
import { copyFile, mkdir, rm, writeFile } from 'node:fs/promises'
import { userInfo } from 'node:os'
import { join, resolve } from 'node:path'
import { listFiles, readJournal } from '../../tests/e2e/fixture.mjs'
import { WineSession } from '../../tests/win32/chromium/wine-session.mjs'
import { driveWholeRun } from '../../tests/win32/chromium/whole-run.mjs'
import { prepareWineDrive } from '../../tests/win32/chromium/wine-drive.mjs'

const [standInHost, powershell, output] = process.argv.slice(2).map((path) => resolve(path))
const drive = join(process.env.WINEPREFIX, 'drive_c')
await rm(output, { recursive: true, force: true })
const host = join(output, 'host')
await mkdir(host, { recursive: true })
for (const file of ['tarnwick.exe', 'WebView2Loader.dll']) await copyFile(join(standInHost, file), join(host, file))
await copyFile(powershell, join(host, 'powershell.exe'))
const journal = join(output, 'powershell-journal.jsonl')
await prepareWineDrive(drive, userInfo().username)
const watched = ['users', 'ProgramData/NVIDIA Corporation', 'Program Files (x86)/NVIDIA Corporation', 'windows/temp']
const listing = async () => (await Promise.all(watched.map(async (folder) =>
  (await listFiles(join(drive, folder))).map((file) => `${folder}/${file}`)))).flat().join('\n') + '\n'
await writeFile(join(output, 'drive-before.txt'), await listing())

const began = Date.now()
const session = await WineSession.start({ host, output, journal })
let exitCode = 1
try {
  const { window, phases } = await driveWholeRun(session, output, { began })
  const ended = await session.close(window)
  exitCode = ended.code === 0 ? 0 : 1
  const seconds = (ms) => (ms / 1000).toFixed(1)
  console.log(`run: painted at ${seconds(phases.painted)} s, confirmed at ${seconds(phases.confirming)} s, running from ${seconds(phases.running)} s, finished at ${seconds(phases.finished)} s; tarnwick.exe ended with ${JSON.stringify(ended)}`)
} finally {
  await session.end()
  await writeFile(join(output, 'page-console.log'), session.view.lines.join('\n') + '\n')
  await writeFile(join(output, 'drive-after.txt'), await listing())
}
const commands = await readJournal(journal)
console.log(`PowerShell was started ${commands.length} times; the journal, the page's console, listings and screenshots are in ${output}`)
process.exit(exitCode)
