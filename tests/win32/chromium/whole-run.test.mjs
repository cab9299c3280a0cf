// A whole tune-up of tarnwick.exe under Wine, its page drawn by Chromium
// behind the stand-in WebView2 loader, against the Linux end-to-end fixture
// on the Wine prefix's drive and the stand-in powershell.exe. The run is
// driven once; each test then looks at its own part of what it left. A
// second start at 125 % scaling looks at the window's size and the page's.
//   TARNWICK_STAND_IN_HOST  folder of tarnwick.exe beside the stand-in loader
//   TARNWICK_POWERSHELL     the stand-in powershell.exe
//   WINEPREFIX, DISPLAY     the prefix (its server running) and the X display
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { execFile } from 'node:child_process'
import { once } from 'node:events'
import { copyFile, mkdir, readFile, rm } from 'node:fs/promises'
import { createServer } from 'node:net'
import { userInfo } from 'node:os'
import { join, resolve } from 'node:path'
import { isDeepStrictEqual, promisify } from 'node:util'
import { listFiles, readJournal } from '../../e2e/fixture.mjs'
import { waitFor } from '../../e2e/session.mjs'
import { names, commandsFor } from '../../../page/tests/catalogue-fixture.js'
import { WineSession } from './wine-session.mjs'
import { driveWholeRun } from './whole-run.mjs'
import { cacheFolderOnDrive, cacheFolderOnWindows, prepareWineDrive, windowsPath, wineFixture, wineSurvivors } from './wine-drive.mjs'

const run = promisify(execFile)
const standInHost = process.env.TARNWICK_STAND_IN_HOST
const powershell = process.env.TARNWICK_POWERSHELL
const artefacts = resolve(process.env.E2E_ARTEFACTS ?? 'out/e2e-windows')
const skip = (!standInHost || !powershell || !process.env.WINEPREFIX || !process.env.DISPLAY) &&
  'TARNWICK_STAND_IN_HOST, TARNWICK_POWERSHELL, WINEPREFIX and DISPLAY are needed'
const drive = join(process.env.WINEPREFIX ?? '', 'drive_c')
const user = userInfo().username
// On the bar's middle line, the last pixel inside its rounded right end: the
// fill covers it only at 100 %.
const fullBarEnd = [541, 326]
// Near the right end of the progress track; a point of the Start button's label.
const trackEnd = [523, 326]
const startButton = [250, 252]

/** A folder of its own for the host: its copy, the stand-in loader and the stand-in PowerShell beside it. */
async function hostFolder(name) {
  const folder = join(artefacts, name, 'host')
  await rm(folder, { recursive: true, force: true })
  await mkdir(folder, { recursive: true })
  for (const file of ['tarnwick.exe', 'WebView2Loader.dll']) await copyFile(join(standInHost, file), join(folder, file))
  await copyFile(powershell, join(folder, 'powershell.exe'))
  return folder
}

/** The colour of one pixel of a PNG, as "#RRGGBB". */
async function pixel(file, x, y) {
  const { stdout } = await run('convert', [file, '-format', `%[hex:p{${x},${y}}]`, 'info:'])
  return '#' + stdout.trim().slice(0, 6).toUpperCase()
}

describe('a whole tune-up of tarnwick.exe under Wine and Chromium', { skip }, () => {
  const output = join(artefacts, 'whole-run')
  const journal = join(output, 'journal.jsonl')
  /** @type {WineSession} */ let session
  const outcome = { failure: null, ended: null, host: null }

  before(async () => {
    const host = await hostFolder('whole-run')
    outcome.host = host
    await rm(journal, { force: true })
    await prepareWineDrive(drive, user)
    session = await WineSession.start({ host, output, journal })
    try {
      const { window } = await driveWholeRun(session, output)
      outcome.ended = await session.close(window)
    } catch (error) {
      outcome.failure = error
    }
  })

  after(async () => {
    await session?.end()
  })

  const probe = (kind) => session.driver.consoleLines().flatMap((line) => line.startsWith(`probe ${kind} `) ? [line.slice(kind.length + 7)] : [])

  test('the run goes from Start to the full bar, and closing the window ends the host with status 0', async () => {
    assert.ifError(outcome.failure)
    assert.deepEqual(outcome.ended, { code: 0, signal: null })
    assert.deepEqual(await session.hostOutput(), [], 'the host writes nothing')
  })

  test('the status line names each operation in turn, and the bar fills by unrounded steps', () => {
    assert.deepEqual(probe('status'), names.map((name, i) => `(${i + 1}/23) ${name}`))
    const progress = session.driver.consoleLines().filter((line) => line.startsWith('Progress ')).map((line) => Number(line.slice(9)))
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

  test('the sub-status line follows the cleaner, both sounds are fetched, and the end sound is played without a media error', () => {
    const subStatus = probe('sub-status')
    assert.equal(subStatus[0], 'Cleaning User Temporary Files...')
    assert.ok(subStatus.includes('Deleting a.tmp...') && subStatus.includes('Deleting a.nvtmp...'))
    assert.equal(subStatus.at(-1), 'Done Cleaning')
    assert.deepEqual(probe('sound'), ['/sound/start.mp3', '/sound/end.mp3'])
    // The answer may come before the start sound has begun: the page's pause
    // then keeps it silent, unplayed or its play() interrupted, and that is
    // no failure.
    const plays = session.driver.consoleLines().filter((line) => line.startsWith('probe play'))
    assert.ok([[], ['probe playing'], ['probe play interrupted by a pause']].some((start) =>
      isDeepStrictEqual(plays, [...start, 'probe playing'])), plays.join('\n'))
    assert.deepEqual(probe('media error'), [])
  })

  test('the page writes no error line', () => {
    assert.deepEqual(session.driver.consoleLines('ERROR'), [])
  })

  test('Chromium draws the idle screen, the bar\'s track light and dark while the run goes on, and the full bar', async () => {
    assert.equal(await pixel(join(output, '1-idle.png'), ...startButton), '#FFFFFF', 'the Start button\'s label')
    assert.equal(await pixel(join(output, '2-running.png'), ...trackEnd), '#E5E7EB', 'the light track')
    assert.equal(await pixel(join(output, '3-running-dark.png'), ...trackEnd), '#374151', 'the dark track')
    assert.equal(await pixel(join(output, '4-finished.png'), ...fullBarEnd), '#2563EB', 'the full bar')
  })

  test('nothing of the run is left running: no host, no PowerShell, no Chromium', async () => {
    await session.end()
    assert.deepEqual(await WineSession.processesNaming(outcome.host), [])
    assert.deepEqual(await WineSession.processesNaming(windowsPath(outcome.host)), [])
    assert.deepEqual(await WineSession.processesNaming(session.driver.profile), [])
  })
})

describe('tarnwick.exe at 125 % scaling under Wine and Chromium', { skip }, () => {
  const output = join(artefacts, 'scaled')
  /** @type {WineSession} */ let session
  const seen = { failure: null, bounds: null, layout: null, ended: null }
  const desktopKey = 'HKCU\\Control Panel\\Desktop'

  before(async () => {
    const host = await hostFolder('scaled')
    await run('wine', ['reg', 'add', desktopKey, '/v', 'LogPixels', '/t', 'REG_DWORD', '/d', '120', '/f'])
    try {
      session = await WineSession.start({ host, output, journal: join(output, 'journal.jsonl'), scale: 1.25 })
      await session.driver.waitForLine(/^CONSOLE LOG probe image loaded \/assets\/logo-530c534d\.png$/, 60000)
      const window = await session.windowId()
      seen.bounds = session.driver.bounds
      seen.layout = await session.driver.evaluate('[innerWidth, innerHeight]')
      await session.driver.screenshot(join(output, 'idle-125.png'))
      seen.ended = await session.close(window)
    } catch (error) {
      seen.failure = error
    } finally {
      await run('wine', ['reg', 'delete', desktopKey, '/v', 'LogPixels', '/f']).catch(() => {})
    }
  })

  after(async () => {
    await session?.end()
  })

  test('the client area is 719 × 438 and the page is laid out at 575 × 350', () => {
    assert.ifError(seen.failure)
    assert.deepEqual(seen.bounds, { width: 719, height: 438 })
    assert.deepEqual(seen.layout, [575, 350])
    assert.deepEqual(seen.ended, { code: 0, signal: null })
  })
})

describe('tarnwick.exe under Wine and Chromium keeps its page: a navigation away, a new window, a renderer crash', { skip }, () => {
  const output = join(artefacts, 'kept')
  /** @type {WineSession} */ let session
  const seen = { failure: null, address: null, targets: null, ended: null }
  const count = (pattern) => session.driver.lines.filter((line) => pattern.test(line)).length

  before(async () => {
    const host = await hostFolder('kept')
    session = await WineSession.start({ host, output, journal: join(output, 'journal.jsonl') })
    const { driver } = session
    try {
      await driver.waitForLine(/^CONSOLE LOG probe image loaded /, 60000)
      const window = await session.windowId()
      await driver.evaluate('location.href = "https://example.com/away"')
      await driver.evaluate('void open("https://tarnwick.localhost/popup")', { userGesture: true })
      // The two go to the host on their own ways (the document's request, the
      // new target), so either may be answered first.
      await waitFor(() => driver.record.some((line) => line.startsWith('new-window ')) &&
        driver.record.some((line) => line.startsWith('navigation https://example.com/')), 'the host\'s answers to both')
      seen.address = await driver.evaluate('location.href')
      await driver.crashRenderer()
      await waitFor(() => count(/^CONSOLE LOG probe image loaded /) >= 2, 'the page loaded afresh', 60000)
      seen.targets = await driver.pageCount()
      seen.ended = await session.close(window)
    } catch (error) {
      seen.failure = error
    }
  })

  after(async () => {
    await session?.end()
  })

  test('the host cancels the navigation off its origin and refuses the window; the crashed page is loaded afresh', () => {
    assert.ifError(seen.failure)
    // Chromium names a new window's address only once it loads: the host is
    // asked before that.
    assert.deepEqual(session.driver.record.filter((line) => !line.startsWith('navigation https://tarnwick.localhost/'))
      .map((line) => line.replace(/^new-window \S*/, 'new-window')).sort(), [
      'navigation https://example.com/away cancelled=1',
      'new-window handled=1',
    ])
    assert.equal(seen.address, 'https://tarnwick.localhost/')
    assert.equal(count(/^renderer crashed$/), 1)
    assert.equal(seen.targets, 1, 'one page, no window beside it')
    assert.deepEqual(seen.ended, { code: 0, signal: null })
    assert.deepEqual(session.driver.consoleLines('ERROR'), [])
  })
})

describe('tarnwick.exe under Wine when Chromium cannot be reached', { skip }, () => {
  test('the host ends at start-up as without a WebView2 runtime, saying so in a box', async () => {
    const host = await hostFolder('unreachable')
    // A loopback port that nothing listens on any more.
    const server = createServer().listen(0, '127.0.0.1')
    await once(server, 'listening')
    const address = `127.0.0.1:${server.address().port}`
    server.close()
    await once(server, 'close')
    const ended = new Promise((resolve) => {
      execFile('wine', [join(host, 'tarnwick.exe')], { env: { ...process.env, TARNWICK_STAND_IN_CHROMIUM: address }, timeout: 60000 },
        (error, stdout, stderr) => resolve({ code: error ? error.code ?? error.signal : 0, stderr }))
    })
    // The box that tells the user waits for a key.
    const box = await waitFor(() => run('xdotool', ['search', '--onlyvisible', '--name', '^Tarnwick$'])
      .then(({ stdout }) => stdout.split('\n')[0]).catch(() => ''), 'the box of the fatal error', 30000)
    await run('xdotool', ['windowfocus', '--sync', box, 'key', 'Return'])
    const { code, stderr } = await ended
    assert.notEqual(code, 0)
    const said = stderr.split('\n').filter((line) => line && !/^[0-9a-f]+:(err|fixme|warn|trace):/.test(line))
    assert.equal(said.at(-1)?.startsWith(
      'error while running tarnwick application: the Microsoft Edge WebView2 runtime is not installed: '), true, said.join('\n'))
  })
})
