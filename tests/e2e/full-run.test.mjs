// A whole tune-up in the real window against a sandbox drive C:, with a
// stand-in PowerShell that records every command it is given. The run is
// driven once; each test then looks at its own part of what it left, so one
// fault does not hide the others.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { existsSync } from 'node:fs'
import { readFile } from 'node:fs/promises'
import { userInfo } from 'node:os'
import { join } from 'node:path'
import { HostSession, openDisplay } from './session.mjs'
import { driveTuneUp } from './tune-up-run.mjs'
import { fixture, listFiles, prepareDrive, readJournal, survivors } from './fixture.mjs'
import { names, commandsFor } from '../../page/tests/catalogue-fixture.js'

const executable = process.env.TARNWICK_OBSERVED
const drive = process.env.DRIVE_C
const artefacts = join(process.env.E2E_ARTEFACTS ?? 'out/e2e', 'full-run')
const journal = join(artefacts, 'journal.jsonl')
export const trackEnd = [523, 326]  // near the right end of the progress track, in the client area

describe('a whole tune-up', { skip: !executable && 'TARNWICK_OBSERVED is not set' }, () => {
  let screen
  let host
  /** What the run left: how driving it went, the track's colour while it ran, how the host ended. */
  const run = { failure: null, lightTrack: null, ended: null }

  before(async () => {
    await prepareDrive(drive, journal)
    screen = await openDisplay()
    host = await HostSession.start({ executable, display: screen.display })
    try {
      await driveTuneUp(host, artefacts, async (window) => {
        run.lightTrack = await host.waitForPixel(join(artefacts, 'light-track.png'), window, ...trackEnd, '#E5E7EB')
      })
    } catch (error) {
      run.failure = error
    }
    run.ended = await host.close(await host.windowId())
  })

  after(async () => {
    host?.kill()
    await host?.exited
    await screen?.close()
  })

  /** The probe's lines of one kind, without their prefix. */
  const probe = (kind) => host.consoleLines().flatMap((line) => line.startsWith(`probe ${kind} `) ? [line.slice(kind.length + 7)] : [])

  test('the run is driven from Start to the full bar, and closing the window ends the host with status 0', () => {
    assert.ifError(run.failure)
    assert.deepEqual(run.ended, { code: 0, signal: null })
  })

  test('the status line names each operation in turn, and the bar fills by unrounded steps', () => {
    assert.deepEqual(probe('status'), names.map((name, i) => `(${i + 1}/23) ${name}`))
    const progress = host.consoleLines().filter((line) => line.startsWith('Progress ')).map((line) => Number(line.slice(9)))
    assert.deepEqual(progress, names.map((_, i) => ((i + 1) / 23) * 100))
    assert.equal(progress.at(-1), 100)
    assert.equal(probe('fill')[1], `width: ${100 / 23}%`, 'after the first operation the bar is 100/23 % wide, unrounded')
  })

  test('PowerShell is given the catalogue\'s commands, in order', async () => {
    const cacheFolder = `C:\\Users\\${userInfo().username}\\AppData\\Local\\com.tarnwick.application\\`
    assert.deepEqual(await readJournal(journal), commandsFor(cacheFolder).map(([, text]) => ['-Command', text]))
  })

  test('the drive keeps only what the cleaner must leave, and the registry script is stored in the cache folder', async () => {
    const left = await listFiles(drive)
    assert.deepEqual(left.filter((file) => fixture.includes(file)), [...survivors].sort())
    const cacheOnDrive = join(drive, 'Users', userInfo().username, 'AppData', 'Local', 'com.tarnwick.application')
    assert.equal(await readFile(join(cacheOnDrive, 'x.reg'), 'utf8'),
      await readFile(new URL('../../page/src/scripts/x.txt', import.meta.url), 'utf8'))
  })

  test('the sub-status line follows the cleaner, and the sounds mark the start and the end', () => {
    const subStatus = probe('sub-status')
    assert.equal(subStatus[0], 'Cleaning User Temporary Files...')
    assert.ok(subStatus.includes('Deleting a.tmp...') && subStatus.includes('Deleting a.nvtmp...'))
    assert.equal(subStatus.at(-1), 'Done Cleaning')
    assert.deepEqual(probe('sound'), ['/sound/start.mp3', '/sound/end.mp3'])
    assert.deepEqual(probe('media error'), [])
  })

  test('the page writes no error line', () => {
    assert.deepEqual(host.consoleLines('ERROR'), [])
  })

  test('the bar\'s track is light while the run goes on, and full at its end', async () => {
    assert.equal(run.lightTrack, '#E5E7EB', 'the light track')
    assert.ok(existsSync(join(artefacts, '4-finished.png')))
    assert.equal(await host.pixel(join(artefacts, '4-finished.png'), ...trackEnd), '#2563EB', 'the full bar')
  })
})
