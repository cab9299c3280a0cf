// Drives one whole tune-up in the real window: Start, the confirmation
// answered Yes with the keyboard, the run to its last operation, and a
// screenshot of each phase (of the window's client area, 575 × 350).
import { join } from 'node:path'

// On the bar's middle line, the last pixel inside its rounded right end: the
// fill covers it only at 100 %.
const fullBarEnd = [541, 326]
// Near the top left corner of the confirmation's client area: its background
// once GTK has painted it (the test display's default theme).
const dialogBackground = [4, 4, '#F6F5F4']

/**
 * @param {import('./session.mjs').HostSession} host a started host
 * @param {string} output where the screenshots go
 * @param {(window: string) => Promise<void>} [whileRunning] runs once the run has begun
 * @returns {Promise<{window: string, phases: Record<string, number>}>} the window and when each phase began (ms after start)
 */
export async function driveTuneUp(host, output, whileRunning = async () => {}) {
  const phases = {}
  await host.waitForLine(/CONSOLE LOG page ready: /)
  const window = await host.windowId()
  await host.waitForLine(/CONSOLE LOG probe font loaded Bebas Neue$/)
  await host.waitForLine(/CONSOLE LOG probe image loaded \/assets\/logo-530c534d\.png$/)
  await host.screenshot(join(output, '1-idle.png'), window)

  // Tab reaches the Start button; Return presses it.
  await host.key(window, 'Tab')
  await host.key(window, 'Return')
  const dialog = await host.windowId('Tarnwick')
  phases.confirming = (await host.waitForLine(/CONSOLE LOG Starting/)).at
  await host.waitForPixel(join(output, '2-dialog.png'), dialog, ...dialogBackground)
  await host.screenshot(join(output, '2-confirm.png'))  // the whole screen: the window and its dialog

  // Yes is the first button and the default.
  await host.key(dialog, 'Return')
  phases.running = (await host.waitForLine(/CONSOLE LOG Progress /, 60000)).at
  await host.screenshot(join(output, '3-running.png'), window)
  await whileRunning(window)
  phases.finished = (await host.waitForLine(/CONSOLE LOG Progress 100$/, 120000)).at
  // The fill's width change is animated: the last screenshot shows the bar
  // once the animation has ended and the fill's far end has been painted.
  await host.waitForLine(/CONSOLE LOG probe fill settled width: 100%$/)
  await host.waitForPixel(join(output, '4-finished.png'), window, ...fullBarEnd, '#2563EB')
  return { window, phases }
}
