// The main screen's confirmation and colour scheme in the real window.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { HostSession, openDisplay } from './session.mjs'
import { prepareDrive } from './fixture.mjs'

const executable = process.env.TARNWICK_OBSERVED
const drive = process.env.DRIVE_C
const artefacts = join(process.env.E2E_ARTEFACTS ?? 'out/e2e', 'screen')
const skip = !executable && 'TARNWICK_OBSERVED is not set'

async function started(t, env = {}) {
  const screen = await openDisplay()
  const host = await HostSession.start({ executable, display: screen.display, env })
  t.after(async () => { host.kill(); await host.exited; await screen.close() })
  await host.waitForLine(/CONSOLE LOG page ready: /)
  return { host, window: await host.windowId() }
}

const startButton = [287, 254]  // the middle of the Start button, in the client area

/**
 * Presses Start with the pointer, once the window holds the focus (again,
 * after an earlier confirmation), and answers the confirmation it opens.
 */
async function pressStartAndAnswer(host, window, ...keys) {
  await host.waitForFocus(window)
  await host.click(window, ...startButton)
  const dialog = await host.windowId('Tarnwick')
  await host.key(dialog, ...keys)
  await host.windowGone(dialog)
}

// Whatever the answer, the page pauses the start sound; the probe says so in
// a later task, once the page has done all it does on that answer.
const answered = (host, count) => host.waitForLines(/CONSOLE LOG probe paused$/, count)

test('answering No, by Escape or by the No button, leaves the screen idle', { skip }, async (t) => {
  const { host, window } = await started(t)
  await pressStartAndAnswer(host, window, 'Escape')
  await answered(host, 1)
  await pressStartAndAnswer(host, window, 'Tab', 'Return')  // Tab reaches No
  await answered(host, 2)

  assert.deepEqual(host.consoleLines().filter((line) => line.startsWith('probe view ')), ['probe view idle'], 'the Start button stays')
  assert.deepEqual(host.consoleLines().filter((line) => line === 'Starting'), ['Starting', 'Starting'])
  assert.deepEqual(host.consoleLines().filter((line) => line.startsWith('probe s')), ['probe sound /sound/start.mp3', 'probe sound /sound/start.mp3'])
  assert.deepEqual(host.consoleLines().filter((line) => line.startsWith('Progress')), [])
  assert.deepEqual(await host.close(window), { code: 0, signal: null })
  // A fault of a silenced sound may come at any time after the answer: all
  // that the page wrote until the window closed counts.
  assert.deepEqual(host.consoleLines().filter((line) => line.startsWith('probe media error')), [], 'a silenced sound lets go of its address without a fault')
})

test('with the system set to dark, the track is dark; closing mid-run ends the host cleanly', { skip }, async (t) => {
  await prepareDrive(drive, join(artefacts, 'journal.jsonl'))
  const { host, window } = await started(t, { GTK_THEME: 'Adwaita:dark' })
  await pressStartAndAnswer(host, window, 'Return')
  await host.waitForLine(/CONSOLE LOG probe status \(1\/23\)/)
  assert.equal(await host.waitForPixel(join(artefacts, 'dark-running.png'), window, 523, 326, '#374151'), '#374151')
  assert.deepEqual(await host.close(window), { code: 0, signal: null })
})
