// Drives one whole tune-up of tarnwick.exe under Wine, its page drawn by
// Chromium: Start pressed in the page from the keyboard, the task dialog
// answered Yes on Wine's screen, the run to its last operation, and the
// page's screenshots from Chromium (idle, running in the light and the dark
// colour scheme, finished).
import { join } from 'node:path'

/**
 * @param {import('./wine-session.mjs').WineSession} session a started session
 * @param {string} output where the screenshots go
 * @returns {Promise<{window: string, phases: Record<string, number>}>} the host's window and when each
 *   phase began (ms after `began`)
 */
export async function driveWholeRun(session, output, began = Date.now()) {
  const { driver } = session
  const phases = {}
  const at = () => Date.now() - began
  await driver.waitForLine(/^CONSOLE LOG probe font loaded Bebas Neue$/, 60000)
  await driver.waitForLine(/^CONSOLE LOG probe image loaded \/assets\/logo-530c534d\.png$/)
  phases.painted = at()
  const window = await session.windowId()
  await driver.screenshot(join(output, '1-idle.png'))

  // Tab reaches the Start button; Enter presses it.
  await driver.key('Tab', 'Enter')
  await driver.waitForLine(/^CONSOLE LOG Starting$/)
  phases.confirming = at()
  // Yes is the first button and the default.
  const dialog = await session.windowId('Tarnwick')
  await session.key(dialog, 'Return')
  await driver.waitForLine(/^CONSOLE LOG Progress /, 60000)
  phases.running = at()
  // Early in the run, while most of the bar's track shows: light, then dark.
  await driver.screenshot(join(output, '2-running.png'))
  await driver.prefersDark(true)
  await driver.waitForLine(/^CONSOLE LOG probe colour scheme dark$/)
  await driver.screenshot(join(output, '3-running-dark.png'))
  await driver.prefersDark(false)
  await driver.waitForLine(/^CONSOLE LOG Progress 100$/, 180000)
  phases.finished = at()
  // The fill's width change is animated: the screenshot waits for its end.
  await driver.waitForLine(/^CONSOLE LOG probe fill settled width: 100%$/)
  await driver.screenshot(join(output, '4-finished.png'))
  return { window, phases }
}
