// Short starts of tarnwick.exe under Wine, its page drawn by Chromium behind
// the stand-in WebView2 loader, each for what the web view must do beside a
// whole run: its size at other scales and on a slow runtime, the page kept
// against navigations, windows, the browser's own keys, menu and zoom, files
// dropped from outside and crashes, the browser's end in the middle of a
// run, and a runtime that cannot be reached or never answers.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { execFile } from 'node:child_process'
import { once } from 'node:events'
import { mkdir, rm, writeFile } from 'node:fs/promises'
import { createServer } from 'node:net'
import { join } from 'node:path'
import { promisify } from 'node:util'
import { waitFor } from '../../e2e/session.mjs'
import { WineSession } from './wine-session.mjs'
import { windowsPath } from './wine-drive.mjs'
import { artefacts, hostFolder, layout, skip } from './wine-host.mjs'

const run = promisify(execFile)
const drive = join(process.env.WINEPREFIX ?? '', 'drive_c')
const fatalLine = 'error while running tarnwick application: '
const pageShown = /^CONSOLE LOG probe image loaded \/assets\/logo-530c534d\.png$/

describe('tarnwick.exe at 125 % and 150 % scaling under Wine and Chromium, the second on a runtime that starts slowly', { skip }, () => {
  const desktopKey = 'HKCU\\Control Panel\\Desktop'
  const scales = [
    { scale: 1.25, dpi: 120, bounds: { width: 719, height: 438 }, environment: {} },
    { scale: 1.5, dpi: 144, bounds: { width: 863, height: 525 }, environment: { TARNWICK_STAND_IN_DELAY_MS: '3000' } },
  ]
  const seen = []

  before(async () => {
    for (const { scale, dpi, environment } of scales) {
      const output = join(artefacts, `scaled-${scale * 100}`)
      const host = await hostFolder(`scaled-${scale * 100}`)
      const result = { failure: null }
      seen.push(result)
      await run('wine', ['reg', 'add', desktopKey, '/v', 'LogPixels', '/t', 'REG_DWORD', '/d', String(dpi), '/f'])
      let session
      try {
        session = await WineSession.start({ host, output, journal: join(output, 'journal.jsonl'), scale, environment })
        await session.view.waitForLine(pageShown, 60000)
        const window = await session.windowId()
        result.bounds = session.view.bounds
        result.layout = await layout(session.view)
        result.refused = session.view.refused
        await session.view.screenshot(join(output, `idle-${scale * 100}.png`))
        result.ended = await session.close(window)
      } catch (error) {
        result.failure = error
      } finally {
        await session?.end()
        await run('wine', ['reg', 'delete', desktopKey, '/v', 'LogPixels', '/f']).catch(() => {})
      }
    }
  })

  test('the client area is the logical size at the scale, and the page is laid out at 575 × 350 with no scroll bar', () => {
    scales.forEach(({ scale, bounds }, i) => {
      assert.ifError(seen[i].failure)
      assert.deepEqual(seen[i].bounds, bounds, `at ${scale * 100} %`)
      assert.deepEqual(seen[i].layout, { width: 575, height: 350, overflows: false, scrollBars: false }, `at ${scale * 100} %`)
      assert.deepEqual(seen[i].refused, [])
      assert.deepEqual(seen[i].ended, { code: 0, signal: null })
    })
  })
})

describe('tarnwick.exe under Wine and Chromium keeps its page: the browser\'s keys, menu and zoom, drops, a navigation away, a new window, crashes', { skip }, () => {
  const output = join(artefacts, 'kept')
  const dropFolder = join(drive, 'tarnwick-drop')
  const onWindows = (name) => `C:\\tarnwick-drop\\${name.replaceAll('/', '\\')}`
  // Keys that a browser takes for itself (zoom, reload, print, find, dev
  // tools, back), each as xdotool names it and as the page then sees it.
  const browserKeys = [['ctrl+equal', 'Control+='], ['ctrl+minus', 'Control+-'], ['ctrl+0', 'Control+0'], ['F5', 'F5'],
    ['ctrl+r', 'Control+r'], ['ctrl+p', 'Control+p'], ['ctrl+f', 'Control+f'], ['F12', 'F12'],
    ['ctrl+shift+i', 'Control+Shift+I'], ['alt+Left', 'Alt+ArrowLeft']]
  /** @type {WineSession} */ let session
  // Each phase goes on whatever became of the one before; its failure is its test's.
  const seen = { failures: {} }
  const phase = async (name, steps) => {
    try {
      await steps()
    } catch (error) {
      seen.failures[name] = error
    }
  }
  const count = (pattern) => session.view.lines.filter((line) => pattern.test(line)).length

  before(async () => {
    // Files outside every pattern of the path scope, which a drop admits.
    await rm(dropFolder, { recursive: true, force: true })
    await mkdir(join(dropFolder, 'folder'), { recursive: true })
    for (const file of ['dropped.txt', 'alone.txt', 'other.txt', 'folder/inner.txt']) await writeFile(join(dropFolder, file), 'dropped\n')
    const host = await hostFolder('kept')
    session = await WineSession.start({ host, output, journal: join(output, 'journal.jsonl') })
    const { view } = session
    const exists = (name) => view.evaluate(`window.tarnwick.fs.exists(${JSON.stringify(onWindows(name))}).then(String, String)`)
    let window
    await phase('start', async () => {
      await view.waitForLine(pageShown, 60000)
      window = await session.windowId()
    })
    if (seen.failures.start) return

    // From Wine's screen: the browser's keys, Ctrl and the wheel, a right-click.
    await phase('input', async () => {
      await session.key(window, ...browserKeys.map(([key]) => key))
      await session.click(window, 287, 175, 4, ['ctrl'])
      await session.click(window, 287, 175, 3)
      // Input reaches the page in order: the right-click last. A menu would
      // be told a moment after its event.
      await view.waitForLine(/^CONSOLE LOG probe contextmenu$/)
      await view.evaluate('new Promise((resolve) => setTimeout(resolve, 500))')
      seen.input = view.consoleLines().filter((line) => /^probe (key|wheel|contextmenu)/.test(line))
      seen.afterInput = { layout: await layout(view), ratio: await view.evaluate('devicePixelRatio') }
    })

    // Files dropped from outside, a file and a folder, then a file alone.
    await phase('drops', async () => {
      seen.beforeDrop = await exists('dropped.txt')
      await view.dropFiles([join(dropFolder, 'dropped.txt'), join(dropFolder, 'folder')])
      await waitFor(async () => await exists('dropped.txt') === 'true', 'the dropped file admitted')
      await view.dropFiles([join(dropFolder, 'alone.txt')])
      await waitFor(async () => await exists('alone.txt') === 'true', 'the file dropped alone admitted')
      seen.afterDrop = await Promise.all(['folder/inner.txt', 'other.txt'].map(exists))
      seen.address = await view.evaluate('location.href')
    })

    // A navigation away, a new window: the host's answers. Then more crashes
    // than the host ever reloads for in a row, each after the page has
    // loaded completely again.
    await phase('kept', async () => {
      await view.evaluate('location.href = "https://example.com/away"')
      await view.evaluate('void open("https://tarnwick.localhost/popup")', { userGesture: true })
      // The two go to the host on their own ways (the document's request, the
      // new target), so either may be answered first.
      await waitFor(() => view.record.some((line) => line.startsWith('new-window ')) &&
        view.record.some((line) => line.startsWith('navigation https://example.com/')), 'the host\'s answers to both')
      seen.addressAfterNavigation = await view.evaluate('location.href')
      for (let crash = 1; crash <= 4; ++crash) {
        const [shown, loaded] = [count(pageShown), count(/^load ok$/)]
        await view.crashRenderer()
        await waitFor(() => count(pageShown) > shown && count(/^load ok$/) > loaded, `the page loaded afresh after crash ${crash}`, 60000)
      }
      seen.targets = await session.driver.pageCount()
      seen.ended = await session.close(window)
    })
  })

  after(async () => {
    await session?.end()
    await rm(dropFolder, { recursive: true, force: true })
  })

  test('the browser\'s keys, Ctrl and the wheel, and the right-click reach the page, and the browser takes none of them', () => {
    assert.ifError(seen.failures.start ?? seen.failures.input)
    assert.deepEqual(seen.input, [...browserKeys.map(([, seenAs]) => `probe key ${seenAs}`), 'probe wheel Control', 'probe contextmenu'])
    assert.deepEqual(session.view.record.filter((line) => line.startsWith('browser ')), [], 'no zoom, reload, print, find, dev tools, back or menu')
    assert.deepEqual(seen.afterInput, { layout: { width: 575, height: 350, overflows: false, scrollBars: false }, ratio: 1 })
  })

  test('the files dropped from outside are admitted, a folder with its entries, and nothing navigates, opens or downloads', () => {
    assert.ifError(seen.failures.start ?? seen.failures.drops)
    const refusal = `path not allowed on the configured scope: ${onWindows('')}`
    assert.ok(seen.beforeDrop.startsWith(refusal), seen.beforeDrop)
    assert.equal(seen.afterDrop[0], 'true', 'the entry of the dropped folder')
    assert.ok(seen.afterDrop[1].startsWith(refusal), `a file beside the dropped ones: ${seen.afterDrop[1]}`)
    assert.equal(seen.address, 'https://tarnwick.localhost/')
    assert.deepEqual(session.view.record.filter((line) => /^navigation (?!https:\/\/tarnwick\.localhost\/)|^drop refused/.test(line) &&
      !line.startsWith('navigation https://example.com/')), [])
    assert.deepEqual(session.view.lines.filter((line) => line.startsWith('download ')), [])
  })

  test('the host cancels the navigation off its origin and refuses the window; every crashed page is loaded afresh', () => {
    assert.ifError(seen.failures.start ?? seen.failures.kept)
    // Chromium names a new window's address only once it loads: the host is
    // asked before that.
    assert.deepEqual(session.view.record.filter((line) => !/^navigation https:\/\/tarnwick\.localhost\/|^browser /.test(line))
      .map((line) => line.replace(/^new-window \S*/, 'new-window')).sort(), [
      'navigation https://example.com/away cancelled=1',
      'new-window handled=1',
    ])
    assert.equal(seen.addressAfterNavigation, 'https://tarnwick.localhost/')
    assert.equal(count(/^renderer crashed$/), 4)
    assert.equal(seen.targets, 1, 'one page, no window beside it')
    assert.deepEqual(seen.ended, { code: 0, signal: null })
    assert.deepEqual(session.view.consoleLines('ERROR'), [])
    assert.deepEqual(session.view.refused, [])
  })
})

describe('tarnwick.exe under Wine when Chromium\'s browser process ends during a run', { skip }, () => {
  const output = join(artefacts, 'browser-ends')
  const hold = join(output, 'hold')
  /** @type {WineSession} */ let session
  const seen = { failure: null }

  before(async () => {
    const host = await hostFolder('browser-ends')
    seen.host = host
    await writeFile(hold, '')
    session = await WineSession.start({ host, output, journal: join(output, 'journal.jsonl'),
      environment: { TARNWICK_POWERSHELL_HOLD: windowsPath(hold) } })
    try {
      await session.view.waitForLine(pageShown, 60000)
      const window = await session.windowId()
      await session.key(window, 'Tab', 'Return')
      await session.key(await session.windowId('Tarnwick'), 'Return')
      // The run's first command goes on for as long as the hold file exists.
      await waitFor(async () => (await WineSession.processesNaming(windowsPath(host))).some((line) => /powershell\.exe/i.test(line)),
        'a PowerShell of the run, held')
      await session.driver.killBrowser()
      // The user is told, in a box over the window, and closes it.
      seen.ended = await session.dismissFinalBox(await session.otherWindowId(window))
    } catch (error) {
      seen.failure = error
    }
  })

  after(async () => {
    await session?.end()
    await rm(hold, { force: true })
  })

  test('the host says so in a box, ends with a failure status, and leaves no PowerShell running', async () => {
    assert.ifError(seen.failure)
    assert.notEqual(seen.ended.code, 0)
    assert.deepEqual(await session.hostOutput(), [`${fatalLine}the web view's browser process ended`])
    assert.deepEqual((await WineSession.processesNaming(windowsPath(seen.host))).filter((line) => /powershell\.exe/i.test(line)), [])
    assert.deepEqual(session.view.refused, [], 'the box waits outside the web view\'s handler')
  })
})

describe('tarnwick.exe under Wine when the WebView2 runtime cannot be reached or never answers', { skip }, () => {
  test('without Chromium to reach, the host ends at start-up as without a WebView2 runtime, saying so in a box', async () => {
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
    assert.equal(said.at(-1)?.startsWith(`${fatalLine}the Microsoft Edge WebView2 runtime is not installed: `), true, said.join('\n'))
  })

  test('a runtime that never creates the environment, or never the web view, ends the host after its time limit with a box', async () => {
    // One after the other: of two boxes of two programs on its screen, Wine
    // does not always give the keys to the one focused.
    for (const [stall, what] of [['environment', 'no environment was created'], ['controller', 'no web view was created']]) {
      const output = join(artefacts, `stall-${stall}`)
      const session = await WineSession.start({ host: await hostFolder(`stall-${stall}`), output,
        journal: join(output, 'journal.jsonl'), environment: { TARNWICK_STAND_IN_STALL: stall } })
      try {
        const ended = await session.dismissFinalBox(await session.windowId('Tarnwick', 90000))
        assert.notEqual(ended.code, 0, stall)
        assert.deepEqual(await session.hostOutput(), [`${fatalLine}the Microsoft Edge WebView2 runtime did not answer: ${what} within 30 seconds`])
        assert.deepEqual(session.view.refused, [])
      } finally {
        await session.end()
      }
    }
  })
})
