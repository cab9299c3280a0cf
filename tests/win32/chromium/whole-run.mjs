// Drives one whole tune-up of tarnwick.exe under Wine, its page drawn by
// Chromium: Start pressed from the keyboard on Wine's screen (Tab, then
// Enter, through the web view's window), the task dialog answered Yes
// there, the run to its last operation, and the page's screenshots from
// Chromium (idle, running in the light and the dark colour scheme,
// finished). `whileRunning` is awaited once the run is under way, before its
// first operation has ended.
import { join } from 'node:path'

/**
 * @param {import('./wine-session.mjs').WineSession} session a started session
 * @param {string} output where the screenshots go
 * @param {{began?: number, whileRunning?: () => Promise<void>}} options
 * @returns {Promise<{window: string, phases: Record<string, number>}>} the host's window and when each
 *   phase began (ms after `began`)
 */
export async function driveWholeRun(session, output, { began = Date.now(), whileRunning } = {}) {
  const { view } = session
  const phases = {}
  const at = () => Date.now() - began
  await view.waitForLine(/^CONSOLE LOG probe font loaded Bebas Neue$/, 60000)
  await view.waitForLine(/^CONSOLE LOG probe image loaded \/assets\/logo-530c534d\.png$/)
  phases.painted = at()
  const window = await session.windowId()
  await view.screenshot(join(output, '1-idle.png'))

  // Tab reaches the Start button; Enter presses it.
  await session.key(window, 'Tab', 'Return')
  await view.waitForLine(/^CONSOLE LOG Starting$/)
  phases.confirming = at()
  // Yes is the first button and the default.
  const dialog = await session.windowId('Tarnwick')
  await session.key(dialog, 'Return')
  await view.waitForLine(/^CONSOLE LOG probe view running$/)
  await whileRunning?.()
  await view.waitForLine(/^CONSOLE LOG Progress /, 60000)
  phases.running = at()
  // Early in the run, while most of the bar's track shows: light, then dark.
  await view.screenshot(join(output, '2-running.png'))
  await view.prefersDark(true)
  await view.waitForLine(/^CONSOLE LOG probe colour scheme dark$/)
  await view.screenshot(join(output, '3-running-dark.png'))
  await view.prefersDark(false)
  await view.waitForLine(/^CONSOLE LOG Progress 100$/, 180000)
  phases.finished = at()
  // The fill's width change is animated: the screenshot waits for its end.
  await view.waitForLine(/^CONSOLE LOG probe fill settled width: 100%$/)
  await view.screenshot(join(output, '4-finished.png'))
  return { window, phases }
}
