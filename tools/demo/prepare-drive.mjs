// The sandbox drive C: for the window that a person drives: the same profiles,
// caches and stand-in PowerShell as the driven run, laid out when the drive
// folder is missing or empty; a drive that is already there is kept as it is
// (the stand-in is added only where it has no PowerShell). Prints one line
// saying what the window runs against and where the journal goes.
//   node tools/demo/prepare-drive.mjs <drive folder> <journal file>
import { existsSync } from 'node:fs'
import { readdir } from 'node:fs/promises'
import { resolve } from 'node:path'
import { installPowerShell, powerShellOf, prepareDrive } from '../../tests/e2e/fixture.mjs'

const [drive, journal] = process.argv.slice(2).map((path) => resolve(path))
const entries = await readdir(drive).catch(() => [])
const kept = entries.length > 0
if (!kept) await prepareDrive(drive, journal)
else if (!existsSync(powerShellOf(drive))) await installPowerShell(drive, journal)

console.log(`The window runs against the sandbox drive C: ${drive} (${kept ? 'kept as it was' : 'laid out afresh'}); ` +
  `its PowerShell is ${powerShellOf(drive)}, and the stand-in records each command in ${journal}.`)
