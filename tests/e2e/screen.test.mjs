// The main screen's confirmation and colour scheme in the real window.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { setTimeout as sleep } from 'node:timers/promises'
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

async function pressStart(host, window) {
  await host.click(window, ...startButton)
  const dialog = await host.windowId('Tarnwick')
  await sleep(200)
  return dialog
}

test('answering No, by Escape or by the No button, leaves the screen idle', { skip }, async (t) => {
  const { host, window } = await started(t)
  await host.key(await pressStart(host, window), 'Escape')
  await sleep(500)
  await host.key(await pressStart(host, window), 'Tab', 'Return')  // Tab reaches No
  await sleep(1000)

  assert.deepEqual(host.consoleLines().filter((line) => line === 'Starting'), ['Starting', 'Starting'])
  assert.deepEqual(host.consoleLines().filter((line) => line.startsWith('probe s')), ['probe sound /sound/start.mp3', 'probe sound /sound/start.mp3'])
  assert.deepEqual(host.consoleLines().filter((line) => line.startsWith('Progress')), [])
  assert.deepEqual(host.consoleLines().filter((line) => line.startsWith('probe media error')), [], 'a silenced sound lets go of its address without a fault')
  assert.deepEqual(await host.close(window), { code: 0, signal: null })
})

test('with the system set to dark, the track is dark; closing mid-run ends the host cleanly', { skip }, async (t) => {
  await prepareDrive(drive, join(artefacts, 'journal.jsonl'))
  const { host, window } = await started(t, { GTK_THEME: 'Adwaita:dark' })
  await host.key(await pressStart(host, window), 'Return')
  await host.waitForLine(/CONSOLE LOG probe status \(1\/23\)/)
  assert.equal(await host.waitForPixel(join(artefacts, 'dark-running.png'), window, 523, 326, '#374151'), '#374151')
  assert.deepEqual(await host.close(window), { code: 0, signal: null })
})
