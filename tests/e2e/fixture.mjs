// A realistic drive C: for driving whole runs: user profiles with temporary
// files, NVIDIA caches, the Windows temporary folder, and a stand-in
// powershell.exe that records every argument list it is given.
import { chmod, mkdir, readFile, readdir, rm, writeFile } from 'node:fs/promises'
import { dirname, join, relative } from 'node:path'

/** Files and folders laid out under the drive folder ("/"-separated; a trailing "/" makes a folder). */
export const fixture = [
  'Users/desktop.ini',
  'Users/Public/Documents/keep.tmp',
  'Users/Default/AppData/Local/Temp/keep.txt',
  'Users/ann/Documents/a.tmp',
  'Users/ann/Documents/a.TMP',
  'Users/ann/Documents/a.tmp.bak',
  'Users/ann/Documents/b.tmp/inside.txt',
  'Users/ann/AppData/Local/Temp/t1.log',
  'Users/ann/AppData/Local/Temp/t2.dat',
  'Users/ann/AppData/Local/Temp/sub/nested.txt',
  'Users/ann/AppData/LocalLow/Sun/Java/cache.idx',
  'Users/ann/AppData/Local/Microsoft/Windows/INetCache/page.htm',
  'Users/bob/My Documents/report.tmp',
  'Users/bob/Recent/doc.lnk',
  'Users/bob/AppData/Roaming/Microsoft/Windows/Recent/x.lnk',
  'ProgramData/NVIDIA Corporation/NV_Cache/a.nvtmp',
  'ProgramData/NVIDIA Corporation/NV_Cache/keep.bin',
  'Program Files (x86)/NVIDIA Corporation/Installer/setup.exe',
  'Program Files (x86)/NVIDIA Corporation/Installer2/pkg/data.bin',
  'Program Files (x86)/NVIDIA Corporation/Downloader/latest.zip',
  'Windows/TEMP/w1.tmp',
  'Windows/TEMP/w2.log',
  'Windows/TEMP/folder/deep/file.txt',
]

/** What a whole run leaves of the fixture. */
export const survivors = [
  'Users/desktop.ini',
  'Users/Public/Documents/keep.tmp',
  'Users/Default/AppData/Local/Temp/keep.txt',
  'Users/ann/Documents/a.TMP',
  'Users/ann/Documents/a.tmp.bak',
  'Users/ann/Documents/b.tmp/inside.txt',
  'Users/ann/AppData/Local/Temp/sub/nested.txt',
  'ProgramData/NVIDIA Corporation/NV_Cache/keep.bin',
]

// A shell script, so that no package setting near the drive folder decides
// how the ".exe" file is read. Each journal line is one command: its argument
// list and when the stand-in began and ended (epoch milliseconds, taken by the
// script around the whole of its work), so that benchmarks can take the
// children's own time out of a run.
const powershell = `#!/bin/sh
# Stand-in for Windows PowerShell: records its argument list and exits 0.
# Like Windows PowerShell given -Command, it reads its standard input to the
# end first: a host that leaves that input open waits for it forever.
began=$(date +%s%N)
cat >/dev/null
args=$(node -e 'process.stdout.write(JSON.stringify(process.argv.slice(1)))' -- "$@") || exit
ended=$(date +%s%N)
printf '{"args":%s,"beganMs":%d.%06d,"endedMs":%d.%06d}\\n' "$args" \\
  $((began / 1000000)) $((began % 1000000)) $((ended / 1000000)) $((ended % 1000000)) >>JOURNAL
`

/** Lays the fixture out afresh in the drive folder and installs the stand-in. */
export async function prepareDrive(drive, journal) {
  await rm(drive, { recursive: true, force: true })
  for (const entry of fixture) {
    const path = join(drive, entry)
    await mkdir(dirname(path), { recursive: true })
    await writeFile(path, `fixture ${entry}\n`)
  }
  await installPowerShell(drive, journal)
  await rm(journal, { force: true })
}

/** Where the stand-in PowerShell lies on the drive. */
export function powerShellOf(drive) {
  return join(drive, 'Windows', 'System32', 'powershell.exe')
}

/** Installs the stand-in PowerShell, which appends each argument list to the journal. */
export async function installPowerShell(drive, journal) {
  const program = powerShellOf(drive)
  await mkdir(dirname(program), { recursive: true })
  await writeFile(program, powershell.replace('JOURNAL', `'${journal}'`))
  await chmod(program, 0o755)
}

/** Every file under the folder, "/"-separated and sorted. */
export async function listFiles(folder) {
  const entries = await readdir(folder, { recursive: true, withFileTypes: true }).catch(() => [])
  return entries
    .filter((entry) => entry.isFile())
    .map((entry) => relative(folder, join(entry.parentPath ?? entry.path, entry.name)))
    .sort()
}

/** The argument lists the stand-in recorded, in order. */
export async function readJournal(journal) {
  return (await readJournalTimes(journal)).map(({ args }) => args)
}

/**
 * The commands the stand-in recorded, in order, each with when it began and
 * ended (epoch milliseconds).
 * @returns {Promise<{args: string[], beganMs: number, endedMs: number}[]>}
 */
export async function readJournalTimes(journal) {
  const text = await readFile(journal, 'utf8').catch(() => '')
  return text.split('\n').filter(Boolean).map((line) => JSON.parse(line))
}
