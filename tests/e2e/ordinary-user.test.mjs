// A whole tune-up run by an ordinary user on a PC with a second account: the
// other profile cannot be read, and the run must still end all 23
// operations, refuse nothing by the path scope and leave that profile alone.
// The user is one that scripts/test.sh creates (TARNWICK_TEST_USER).
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { execFile } from 'node:child_process'
import { chmod, chown, mkdir, mkdtemp, rm, stat, writeFile } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import { dirname, join } from 'node:path'
import { promisify } from 'node:util'
import { HostSession, openDisplay } from './session.mjs'
import { driveTuneUp } from './tune-up-run.mjs'
import { listFiles, prepareDrive, readJournal } from './fixture.mjs'
import { names, commandsFor } from '../../page/tests/catalogue-fixture.js'

const run = promisify(execFile)
const executable = process.env.TARNWICK_OBSERVED
const drive = process.env.DRIVE_C
const user = process.env.TARNWICK_TEST_USER
const artefacts = join(process.env.E2E_ARTEFACTS ?? 'out/e2e', 'ordinary-user')
const skip = (!executable && 'TARNWICK_OBSERVED is not set') ||
  (!user && 'TARNWICK_TEST_USER names no ordinary user (scripts/test.sh creates one)')

/** Files of the user's own profile, which the run cleans. */
const ownFiles = ['AppData/Local/Temp/mine.tmp', 'AppData/Local/Temp/mine.log', 'Documents/draft.tmp']

/** Gives the folder and everything below it to the user. */
async function giveTo(folder, uid, gid) {
  await run('chown', ['-R', `${uid}:${gid}`, folder])
}

test('an ordinary user runs the whole tune-up past a profile it cannot read', { skip }, async (t) => {
  const uid = Number((await run('id', ['-u', user])).stdout)
  const gid = Number((await run('id', ['-g', user])).stdout)
  await mkdir(artefacts, { recursive: true })
  const journal = join(artefacts, 'journal.jsonl')
  await prepareDrive(drive, journal)
  await writeFile(journal, '')
  await chmod(journal, 0o666)  // the stand-in PowerShell runs as the user

  const profile = join(drive, 'Users', user)
  for (const file of ownFiles) {
    await mkdir(dirname(join(profile, file)), { recursive: true })
    await writeFile(join(profile, file), 'mine\n')
  }
  await giveTo(profile, uid, gid)
  const other = join(drive, 'Users', 'bob')  // root's, as another account's profile is
  await chmod(other, 0o700)
  const otherBefore = await listFiles(other)

  // A home and runtime folder of the user's own for the web view.
  const home = await mkdtemp(join(tmpdir(), 'tarnwick-user-'))
  await chmod(home, 0o700)
  await chown(home, uid, gid)
  const screen = await openDisplay()
  const host = await HostSession.start({
    executable: 'setpriv',
    args: ['--reuid', String(uid), '--regid', String(gid), '--clear-groups', '--', executable],
    display: screen.display,
    env: { HOME: home, XDG_RUNTIME_DIR: home, XDG_CACHE_HOME: join(home, '.cache'), DBUS_SESSION_BUS_ADDRESS: '' },
  })
  t.after(async () => {
    host.kill()
    await screen.close()
    await chmod(other, 0o755)
    await rm(home, { recursive: true, force: true })
  })

  const { window } = await driveTuneUp(host, artefacts)
  assert.deepEqual(await host.close(window), { code: 0, signal: null })

  const statuses = host.consoleLines().filter((line) => line.startsWith('probe status ')).map((line) => line.slice(13))
  assert.deepEqual(statuses, names.map((name, i) => `(${i + 1}/23) ${name}`))
  assert.deepEqual(host.lines.filter((line) => line.includes('path not allowed on the configured scope')), [])
  // The system's own folder is not the user's to empty: each failure reaches
  // the page as the host's text, as it stands.
  const errors = host.consoleLines('ERROR')
  for (const name of ['w1.tmp', 'w2.log'])
    assert.ok(errors.includes(`path: C:\\Windows\\TEMP\\${name}: Permission denied (os error 13)`), errors.join('\n'))
  const cacheFolder = `C:\\Users\\${user}\\AppData\\Local\\com.tarnwick.application\\`
  assert.deepEqual(await readJournal(journal), commandsFor(cacheFolder).map(([, text]) => ['-Command', text]))

  assert.deepEqual(await listFiles(other), otherBefore, 'the other profile is untouched')
  assert.equal((await stat(other)).mode & 0o777, 0o700)
  const ownLeft = (await listFiles(profile)).filter((file) => ownFiles.includes(file))
  assert.deepEqual(ownLeft, [], "the user's own temporary files are cleaned")
})
