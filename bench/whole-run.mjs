// One whole tune-up as the user feels it, on the demo's drive: the time from
// the Yes answer to "Done Cleaning" on the sub-status line and to the Finished
// state (the full bar at rest), and what is left of each once the fixed waits
// and the stand-in PowerShell children's own time are taken out: what the
// host and the page add. The host is the observed build, whose probe writes
// what the screen shows to the console; the run is driven with the keyboard
// as the demo drives it, with no screenshots while it runs.
import { readFile, readdir } from 'node:fs/promises'
import { join } from 'node:path'
import { listFiles, prepareDrive, readJournalTimes } from '../tests/e2e/fixture.mjs'
import { HostSession } from '../tests/e2e/session.mjs'

// The cleaner waits this long after each profile's report, before its folders.
const profileWaitMs = 1000
const longWait = 300000

/**
 * @typedef {object} WholeRun
 * @property {number} toDoneCleaning ms from Yes to "Done Cleaning" shown
 * @property {number} toFinished ms from Yes to the full bar at rest
 * @property {number} waitsToDoneCleaning the fixed waits inside the first span (ms)
 * @property {number} waitsToFinished the fixed waits inside the second span (ms)
 * @property {number} childrenToDoneCleaning the stand-in children's own time inside the first span (ms)
 * @property {number} childrenToFinished the stand-in children's own time inside the second span (ms)
 * @property {number} cleaning ms from operation 3's status to "Done Cleaning", its waits and children taken out
 * @property {number} operations the operations of the run, as the status line counts them
 * @property {number} children the stand-in children the run started
 * @property {number} filesDeleted files of the drive that the run deleted
 */

/**
 * Drives one whole run of the host on a freshly laid out drive.
 * @param {{executable: string, drive: string, journal: string, display: string}} options
 * @returns {Promise<WholeRun>}
 */
export async function measureWholeRun({ executable, drive, journal, display }) {
  await prepareDrive(drive, journal)
  const before = await listFiles(drive)
  const transitionMs = await fillTransitionMs()
  const host = await HostSession.start({ executable, display })
  try {
    const times = await driveRun(host)
    const after = new Set(await listFiles(drive))
    const commands = await readJournalTimes(journal)
    const lines = host.consoleLines()
    const profiles = lines.filter((line) => /^probe sub-status Cleaning .+'s temporary files\.\.\.$/.test(line)).length
    // The status line names each operation as "(n/N) name": N is the run's length.
    const operations = Number(lines.findLast((line) => /^probe status \(\d+\/\d+\) /.test(line)).match(/\/(\d+)\)/)[1])

    // The children's own time between two moments of the run (host clock).
    const epochOf = (at) => times.yesEpoch + (at - times.yes)
    const childrenBetween = (from, to) => commands
      .filter(({ beganMs, endedMs }) => beganMs >= epochOf(from) && endedMs <= epochOf(to))
      .reduce((sum, { beganMs, endedMs }) => sum + (endedMs - beganMs), 0)

    const waitsToDoneCleaning = profiles * profileWaitMs
    return {
      toDoneCleaning: times.doneCleaning - times.yes,
      toFinished: times.finished - times.yes,
      waitsToDoneCleaning,
      waitsToFinished: waitsToDoneCleaning + transitionMs,
      childrenToDoneCleaning: childrenBetween(times.yes, times.doneCleaning),
      childrenToFinished: childrenBetween(times.yes, times.finished),
      cleaning: times.doneCleaning - times.cleaning - waitsToDoneCleaning -
        childrenBetween(times.cleaning, times.doneCleaning),
      operations,
      children: commands.length,
      filesDeleted: before.filter((file) => !after.has(file)).length,
    }
  } finally {
    host.kill()
    await host.exited
  }
}

/**
 * Presses Start, answers Yes and waits for the run's end; answers when each
 * moment was seen, in ms on the session's clock, and the epoch time of Yes.
 */
async function driveRun(host) {
  await host.waitForLine(/CONSOLE LOG page ready: /, longWait)
  const window = await host.windowId()
  await host.waitForLine(/CONSOLE LOG probe font loaded Bebas Neue$/, longWait)
  await host.waitForLine(/CONSOLE LOG probe image loaded \/assets\/logo-530c534d\.png$/, longWait)
  // Tab reaches the Start button; Return presses it.
  await host.key(window, 'Tab')
  await host.key(window, 'Return')
  const dialog = await host.windowId('Tarnwick', longWait)
  await host.waitForLine(/CONSOLE LOG Starting$/)

  // Yes is the dialog's default button: Return once the dialog holds the
  // focus. The moment is taken just before the key goes.
  await host.x('xdotool', 'windowactivate', '--sync', dialog).catch(() => {})
  await host.waitForFocus(dialog)
  const yes = Number(process.hrtime.bigint() - host.started) / 1e6
  const yesEpoch = performance.timeOrigin + performance.now()
  await host.x('xdotool', 'key', 'Return')

  const cleaning = (await host.waitForLine(/CONSOLE LOG probe status \(3\/23\) /, longWait)).at
  const doneCleaning = (await host.waitForLine(/CONSOLE LOG probe sub-status Done Cleaning$/, longWait)).at
  const finished = (await host.waitForLine(/CONSOLE LOG probe fill settled width: 100%$/, longWait)).at
  return { yes, yesEpoch, cleaning, doneCleaning, finished }
}

// The fill's width change is animated: the full bar comes to rest this long
// after the last operation, a fixed wait of the page's style sheet.
async function fillTransitionMs() {
  const folder = new URL('../page/assets/', import.meta.url)
  const sheets = (await readdir(folder)).filter((name) => name.endsWith('.css'))
  for (const name of sheets) {
    const text = await readFile(join(folder.pathname, name), 'utf8')
    const rule = text.match(/\.progress-fill\s*\{[^}]*?transition:\s*width\s+([\d.]+)(m?s)/)
    if (rule) return Number(rule[1]) * (rule[2] === 's' ? 1000 : 1)
  }
  throw new Error('no width transition of .progress-fill in the page\'s style sheet')
}
