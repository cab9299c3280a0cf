// tarnwick.exe under Wine with the stand-in WebView2 loader in its Chromium
// mode: the driver and Chromium start first and listen on 127.0.0.1, then the
// host, whose page Chromium draws. The host's window and its task dialogs are
// Wine's, on the X display: the test finds them and types into them there,
// and the keys reach the page through the stand-in's own window, which has
// the focus once the host has moved it there.
import { spawn, execFile } from 'node:child_process'
import { mkdir, open, readFile, readdir } from 'node:fs/promises'
import { join } from 'node:path'
import { promisify } from 'node:util'
import { waitFor } from '../../e2e/session.mjs'
import { ChromiumDriver } from './driver.mjs'
import { windowsPath } from './wine-drive.mjs'

const run = promisify(execFile)
const probes = await Promise.all([new URL('../../e2e/page/probe.js', import.meta.url), new URL('./input-probe.js', import.meta.url)]
  .map((file) => readFile(file, 'utf8')))

export class WineSession {
  /**
   * Starts the driver, unless one is given, then the host.
   * @param {{host: string, output: string, journal: string, scale?: number, driver?: ChromiumDriver,
   *   environment?: Record<string, string>}} options the folder holding tarnwick.exe and the stand-in
   *   loader, where the host's own output goes, the stand-in PowerShell's journal (a Linux path), the
   *   device scale factor Chromium draws at, a driver already running (a second copy's: the session then
   *   leaves it running at its end), and further variables for the host's environment
   */
  static async start({ host, output, journal, scale = 1, driver, environment = {} }) {
    const session = new WineSession()
    session.host = host
    session.ownsDriver = !driver
    session.driver = driver ?? await ChromiumDriver.start({ scale, scripts: probes })
    /** The host's page in Chromium. */
    session.view = session.driver.nextView()
    await mkdir(output, { recursive: true })
    session.output = join(output, 'host-output.txt')
    const file = await open(session.output, 'w')
    const overrides = [process.env.WINEDLLOVERRIDES, 'powershell.exe=n'].filter(Boolean).join(';')
    // Wine's own processes may inherit the host's streams and outlive it:
    // they go to a file, and the end of the host is its exit, not their close.
    session.wine = spawn('wine', [join(host, 'tarnwick.exe')], {
      env: {
        ...process.env, WINEDLLOVERRIDES: overrides, TARNWICK_STAND_IN_CHROMIUM: session.driver.address,
        TARNWICK_POWERSHELL_JOURNAL: windowsPath(journal), ...environment,
      },
      stdio: ['ignore', file.fd, file.fd],
    })
    session.exited = new Promise((resolve) => session.wine.on('exit', (code, signal) => resolve({ code, signal })))
    // Said among the page's lines, so that a wait for the page that fails tells it.
    session.exited.then(({ code, signal }) => session.view.note(`host ended code=${code} signal=${signal}`))
    await file.close()
    return session
  }

  async x(tool, ...args) {
    const { stdout } = await run(tool, args)
    return stdout.trim()
  }

  /** The mapped windows of this host whose title is exactly `title`, once there is one. */
  async windowIds(title = 'Tarnwick ~ 2023', timeoutMs = 30000) {
    const found = await waitFor(() => this.x('xdotool', 'search', '--all', '--onlyvisible', '--pid', String(this.wine.pid),
      '--name', `^${title}$`).catch(() => ''), `a window of the host titled ${title}`, timeoutMs)
    return found.split('\n')
  }

  /** The host's first mapped window whose title is exactly `title`, once there is one. */
  async windowId(title = 'Tarnwick ~ 2023', timeoutMs = 30000) {
    return (await this.windowIds(title, timeoutMs))[0]
  }

  /** A window of the host titled `title` other than `known`: a box over the main window, named as it is. */
  async otherWindowId(known, title = 'Tarnwick ~ 2023', timeoutMs = 30000) {
    return waitFor(async () => (await this.windowIds(title, timeoutMs)).find((id) => id !== known),
      `a second window of the host titled ${title}`, timeoutMs)
  }

  /** Gives the window the keyboard focus and types the keys there. */
  async key(id, ...keys) {
    await this.x('xdotool', 'windowfocus', '--sync', id).catch(() => {})
    await this.x('xdotool', 'key', '--delay', '50', ...keys)
  }

  /** Clicks a mouse button (1 left, 3 right, 4 and 5 the wheel) at a point of the window, with keys held. */
  async click(id, x, y, button, held = []) {
    await this.x('xdotool', 'windowfocus', '--sync', id).catch(() => {})
    await this.x('xdotool', 'mousemove', '--window', id, String(x), String(y))
    for (const key of held) await this.x('xdotool', 'keydown', key)
    await this.x('xdotool', 'click', String(button))
    for (const key of held.toReversed()) await this.x('xdotool', 'keyup', key)
  }

  /**
   * Presses Return in the box that ends the host, again until the host has ended, as a box may be
   * named before it takes keys; answers how the host ended.
   */
  async dismissFinalBox(id, timeoutMs = 30000) {
    const deadline = Date.now() + timeoutMs
    for (;;) {
      await this.x('xdotool', 'windowfocus', '--sync', id).catch(() => {})
      await this.x('xdotool', 'key', 'Return').catch(() => {})
      const ended = await Promise.race([this.exited, new Promise((resolve) => setTimeout(resolve, 1000, null))])
      if (ended) return ended
      if (Date.now() > deadline) throw new Error(`tarnwick.exe did not end within ${timeoutMs} ms of its box`)
    }
  }

  /** Closes the window from the keyboard, as a user would, and answers how the host ended. */
  async close(id, timeoutMs = 30000) {
    await this.key(id, 'alt+F4')
    return this.ended(timeoutMs)
  }

  /** How the host ended, once it has (within a generous limit). */
  async ended(timeoutMs = 30000) {
    const ended = await Promise.race([this.exited, new Promise((resolve) => setTimeout(resolve, timeoutMs, null))])
    if (!ended) throw new Error(`tarnwick.exe did not end within ${timeoutMs} ms`)
    return ended
  }

  /** What the host wrote (it writes nothing that a user sees; a failure goes to its standard error). */
  async hostOutput() {
    return (await readFile(this.output, 'utf8').catch(() => ''))
      .split(/\r?\n/).filter((line) => line && !/^[0-9a-f]+:(err|fixme|warn|trace):/.test(line))
  }

  /** Ends what is left: the host (if still there) and Chromium, unless the driver is another session's. */
  async end() {
    if (this.wine.exitCode === null && this.wine.signalCode === null) {
      this.wine.kill('SIGKILL')
      await this.exited
    }
    if (this.ownsDriver) await this.driver.close()
  }

  /** The processes still running whose command line names `text`. */
  static async processesNaming(text) {
    const found = []
    for (const pid of await readdir('/proc')) {
      if (!/^\d+$/.test(pid) || Number(pid) === process.pid) continue
      const line = await readFile(`/proc/${pid}/cmdline`, 'utf8').catch(() => '')
      if (line.includes(text)) found.push(`${pid} ${line.replaceAll('\0', ' ').trim()}`)
    }
    return found
  }
}
