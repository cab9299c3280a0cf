// A whole tune-up of tarnwick.exe under Wine, its page drawn by Chromium
// behind the stand-in WebView2 loader, against the Linux end-to-end fixture
// on the Wine prefix's drive and the stand-in powershell.exe. The run is
// driven once from Wine's screen; while its first command is held, a second
// copy of the host starts beside it on the same data folder and Chromium,
// shows its own page and is closed. Each test then looks at its own part of
// what the two left.
//   TARNWICK_STAND_IN_HOST  folder of tarnwick.exe beside the stand-in loader
//   TARNWICK_POWERSHELL     the stand-in powershell.exe
//   WINEPREFIX, DISPLAY     the prefix (its server running) and the X display
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { readFile, rm, writeFile } from 'node:fs/promises'
import { userInfo } from 'node:os'
import { join } from 'node:path'
import { isDeepStrictEqual } from 'node:util'
import { listFiles, readJournal } from '../../e2e/fixture.mjs'
import { waitFor } from '../../e2e/session.mjs'
import { names, commandsFor } from '../../../page/tests/catalogue-fixture.js'
import { WineSession } from './wine-session.mjs'
import { driveWholeRun } from './whole-run.mjs'
import { cacheFolderOnDrive, cacheFolderOnWindows, prepareWineDrive, windowsPath, wineFixture, wineSurvivors } from './wine-drive.mjs'
import { artefacts, hostFolder, hostSettings, layout, pixel, skip } from './wine-host.mjs'

const drive = join(process.env.WINEPREFIX ?? '', 'drive_c')
const user = userInfo().username
// On the bar's middle line, the last pixel inside its rounded right end: the
// fill covers it only at 100 %.
const fullBarEnd = [541, 326]
// Near the right end of the progress track; a point of the Start button's label.
const trackEnd = [523, 326]
const startButton = [250, 252]

describe('a whole tune-up of tarnwick.exe under Wine and Chromium, and a second copy beside it', { skip }, () => {
  const output = join(artefacts, 'whole-run')
  const journal = join(output, 'journal.jsonl')
  // While it exists, PowerShell holds each command (the stand-in's hold file).
  const hold = join(output, 'hold')
  /** @type {WineSession} */ let session
  /** @type {WineSession} */ let second
  const outcome = { failure: null, ended: null, host: null, layout: null, secondHost: null, secondEnded: null,
    progressWhileSecondRan: null }

  before(async () => {
    await rm(output, { recursive: true, force: true })
    const host = await hostFolder('whole-run')
    outcome.host = host
    outcome.secondHost = await hostFolder('second-copy')
    await rm(journal, { force: true })
    await writeFile(hold, '')
    await prepareWineDrive(drive, user)
    session = await WineSession.start({ host, output, journal, environment: { TARNWICK_POWERSHELL_HOLD: windowsPath(hold) } })
    try {
      const { window } = await driveWholeRun(session, output, {
        whileRunning: async () => {
          await waitFor(async () => (await WineSession.processesNaming(windowsPath(host))).some((line) => /powershell\.exe/i.test(line)),
            'a PowerShell of the run, held')
          outcome.layout = await layout(session.view)
          second = await WineSession.start({ host: outcome.secondHost, output: join(output, 'second'), journal, driver: session.driver })
          await second.view.waitForLine(/^CONSOLE LOG probe image loaded \/assets\/logo-530c534d\.png$/, 60000)
          await second.view.screenshot(join(output, 'second-copy.png'))
          outcome.secondEnded = await second.close(await second.windowId())
          outcome.progressWhileSecondRan = session.view.consoleLines().filter((line) => line.startsWith('Progress ')).length
          await rm(hold)
        },
      })
      outcome.ended = await session.close(window)
    } catch (error) {
      outcome.failure = error
    }
  })

  after(async () => {
    await rm(hold, { force: true })
    await second?.end()
    await session?.end()
  })

  const probe = (kind) => session.view.consoleLines().flatMap((line) => line.startsWith(`probe ${kind} `) ? [line.slice(kind.length + 7)] : [])

  test('the run goes from Start to the full bar, and closing the window ends the host with status 0', async () => {
    assert.ifError(outcome.failure)
    assert.deepEqual(outcome.ended, { code: 0, signal: null })
    assert.deepEqual(await session.hostOutput(), [], 'the host writes nothing')
  })

  test('the keys pressed on Wine\'s screen reach the page through the web view\'s window', () => {
    assert.deepEqual(probe('key').slice(0, 2), ['Tab', 'Enter'])
  })

  test('the host turns off what a browser offers and the page does not need, and calls the web view as the runtime allows', () => {
    assert.deepEqual(session.view.settings, hostSettings)
    assert.deepEqual(session.view.refused, [], 'calls refused as the runtime refuses them')
  })

  test('a second copy started during the run shows its own page; closing it ends it alone, and the run goes on', async () => {
    assert.ifError(outcome.failure)
    assert.deepEqual(outcome.secondEnded, { code: 0, signal: null })
    assert.deepEqual(await second.hostOutput(), [])
    assert.deepEqual(second.view.consoleLines('ERROR'), [])
    assert.deepEqual(second.view.refused, [])
    assert.equal(await pixel(join(output, 'second-copy.png'), ...startButton), '#FFFFFF', 'its idle screen')
    assert.equal(outcome.progressWhileSecondRan, 0, 'the run\'s first command was still held')
    assert.equal(session.view.consoleLines().filter((line) => line.startsWith('Progress ')).length, 23)
  })

  test('the status line names each operation in turn, and the bar fills by unrounded steps', () => {
    assert.deepEqual(probe('status'), names.map((name, i) => `(${i + 1}/23) ${name}`))
    const progress = session.view.consoleLines().filter((line) => line.startsWith('Progress ')).map((line) => Number(line.slice(9)))
    assert.deepEqual(progress, names.map((_, i) => ((i + 1) / 23) * 100))
    assert.equal(probe('fill')[1], `width: ${100 / 23}%`)
  })

  test('PowerShell is given the catalogue\'s commands, in order', async () => {
    assert.deepEqual(await readJournal(journal), commandsFor(cacheFolderOnWindows(user)).map(([, text]) => ['-Command', text]))
  })

  test('the drive keeps only what the cleaner must leave, and the registry script is stored in the cache folder', async () => {
    const left = await listFiles(drive)
    assert.deepEqual(left.filter((file) => wineFixture.includes(file)), [...wineSurvivors].sort())
    assert.equal(await readFile(join(cacheFolderOnDrive(drive, user), 'x.reg'), 'utf8'),
      await readFile(new URL('../../../page/src/scripts/x.txt', import.meta.url), 'utf8'))
  })

  test('the sub-status line follows the cleaner, both sounds are fetched, and both play once the user has pressed Start', () => {
    const subStatus = probe('sub-status')
    assert.equal(subStatus[0], 'Cleaning User Temporary Files...')
    assert.ok(subStatus.includes('Deleting a.tmp...') && subStatus.includes('Deleting a.nvtmp...'))
    assert.equal(subStatus.at(-1), 'Done Cleaning')
    assert.deepEqual(probe('sound'), ['/sound/start.mp3', '/sound/end.mp3'])
    // The answer may come before the start sound has begun: the page's pause
    // then keeps it silent, unplayed or its play() interrupted, and that is
    // no failure.
    const plays = session.view.consoleLines().filter((line) => line.startsWith('probe play'))
    assert.ok([[], ['probe playing'], ['probe play interrupted by a pause']].some((start) =>
      isDeepStrictEqual(plays, [...start, 'probe playing'])), plays.join('\n'))
    assert.deepEqual(probe('media error'), [])
  })

  test('the page writes no error line, and fits the window at 100 % without a scroll bar', () => {
    assert.deepEqual(session.view.consoleLines('ERROR'), [])
    assert.deepEqual(outcome.layout, { width: 575, height: 350, overflows: false, scrollBars: false })
  })

  test('Chromium draws the idle screen, the bar\'s track light and dark while the run goes on, and the full bar', async () => {
    assert.equal(await pixel(join(output, '1-idle.png'), ...startButton), '#FFFFFF', 'the Start button\'s label')
    assert.equal(await pixel(join(output, '2-running.png'), ...trackEnd), '#E5E7EB', 'the light track')
    assert.equal(await pixel(join(output, '3-running-dark.png'), ...trackEnd), '#374151', 'the dark track')
    assert.equal(await pixel(join(output, '4-finished.png'), ...fullBarEnd), '#2563EB', 'the full bar')
  })

  test('nothing of the run is left running: no host, no PowerShell, no Chromium', async () => {
    await second?.end()
    await session.end()
    for (const host of [outcome.host, outcome.secondHost]) {
      assert.deepEqual(await WineSession.processesNaming(host), [])
      assert.deepEqual(await WineSession.processesNaming(windowsPath(host)), [])
    }
    assert.deepEqual(await WineSession.processesNaming(session.driver.profile), [])
  })
})
