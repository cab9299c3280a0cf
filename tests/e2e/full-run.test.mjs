// A whole tune-up in the real window against a sandbox drive C:, with a
// stand-in PowerShell that records every command it is given.
import { test } from 'node:test'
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
export const trackEnd = [523, 326]  // near the right end of the progress track, in the client area

test('a whole tune-up runs the catalogue, cleans the drive and ends with the end sound', { skip: !executable && 'TARNWICK_OBSERVED is not set' }, async (t) => {
  const journal = join(artefacts, 'journal.jsonl')
  await prepareDrive(drive, journal)
  const screen = await openDisplay()
  const host = await HostSession.start({ executable, display: screen.display })
  t.after(async () => { host.kill(); await screen.close() })

  const { window } = await driveTuneUp(host, artefacts, async (window) => {
    assert.equal(await host.waitForPixel(join(artefacts, 'light-track.png'), window, ...trackEnd, '#E5E7EB'), '#E5E7EB', 'the light track')
  })
  assert.deepEqual(await host.close(window), { code: 0, signal: null })

  const probe = (kind) => host.consoleLines().flatMap((line) => line.startsWith(`probe ${kind} `) ? [line.slice(kind.length + 7)] : [])
  assert.deepEqual(probe('status'), names.map((name, i) => `(${i + 1}/23) ${name}`))
  const progress = host.consoleLines().filter((line) => line.startsWith('Progress ')).map((line) => Number(line.slice(9)))
  assert.deepEqual(progress, names.map((_, i) => ((i + 1) / 23) * 100))
  assert.equal(progress.at(-1), 100)
  assert.equal(probe('fill')[1], `width: ${100 / 23}%`, 'after the first operation the bar is 100/23 % wide, unrounded')

  const cacheFolder = `C:\\Users\\${userInfo().username}\\AppData\\Local\\com.tarnwick.application\\`
  assert.deepEqual(await readJournal(journal), commandsFor(cacheFolder).map(([, text]) => ['-Command', text]))

  const left = await listFiles(drive)
  assert.deepEqual(left.filter((file) => fixture.includes(file)), [...survivors].sort())
  const cacheOnDrive = join(drive, 'Users', userInfo().username, 'AppData', 'Local', 'com.tarnwick.application')
  assert.equal(await readFile(join(cacheOnDrive, 'x.reg'), 'utf8'),
    await readFile(new URL('../../page/src/scripts/x.txt', import.meta.url), 'utf8'))

  const subStatus = probe('sub-status')
  assert.equal(subStatus[0], 'Cleaning User Temporary Files...')
  assert.ok(subStatus.includes('Deleting a.tmp...') && subStatus.includes('Deleting a.nvtmp...'))
  assert.equal(subStatus.at(-1), 'Done Cleaning')
  assert.deepEqual(probe('sound'), ['/sound/start.mp3', '/sound/end.mp3'])
  assert.deepEqual(host.consoleLines('ERROR'), [])
  assert.deepEqual(probe('media error'), [])
  assert.ok(existsSync(join(artefacts, '4-finished.png')))
  assert.equal(await host.pixel(join(artefacts, '4-finished.png'), ...trackEnd), '#2563EB', 'the full bar')
})
