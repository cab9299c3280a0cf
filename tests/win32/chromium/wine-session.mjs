// tarnwick.exe under Wine with the stand-in WebView2 loader in its Chromium
// mode: the driver and Chromium start first and listen on 127.0.0.1, then the
// host, whose page Chromium draws. The host's window and its task dialogs are
// Wine's, on the X display: the test finds them and types into them there.
import { spawn, execFile } from 'node:child_process'
import { open, readFile, readdir } from 'node:fs/promises'
import { join } from 'node:path'
import { promisify } from 'node:util'
import { waitFor } from '../../e2e/session.mjs'
import { ChromiumDriver } from './driver.mjs'
import { windowsPath } from './wine-drive.mjs'

const run = promisify(execFile)
const probe = await readFile(new URL('../../e2e/page/probe.js', import.meta.url), 'utf8')

export class WineSession {
  /**
   * Starts the driver, then the host.
   * @param {{host: string, output: string, journal: string, scale?: number}} options the folder holding
   *   tarnwick.exe and the stand-in loader, where the host's own output goes, the stand-in PowerShell's
   *   journal (a Linux path), and the device scale factor Chromium draws at
   */
  static async start({ host, output, journal, scale = 1 }) {
    const session = new WineSession()
    session.host = host
    session.driver = await ChromiumDriver.start({ scale, scripts: [probe] })
    session.output = join(output, 'host-output.txt')
    const file = await open(session.output, 'w')
    const overrides = [process.env.WINEDLLOVERRIDES, 'powershell.exe=n'].filter(Boolean).join(';')
    // Wine's own processes may inherit the host's streams and outlive it:
    // they go to a file, and the end of the host is its exit, not their close.
    session.wine = spawn('wine', [join(host, 'tarnwick.exe')], {
      env: {
        ...process.env, WINEDLLOVERRIDES: overrides, TARNWICK_STAND_IN_CHROMIUM: session.driver.address,
        TARNWICK_POWERSHELL_JOURNAL: windowsPath(journal),
      },
      stdio: ['ignore', file.fd, file.fd],
    })
    session.exited = new Promise((resolve) => session.wine.on('exit', (code, signal) => resolve({ code, signal })))
    await file.close()
    return session
  }

  async x(tool, ...args) {
    const { stdout } = await run(tool, args)
    return stdout.trim()
  }

  /** The mapped window whose title is exactly `title`, once there is one. */
  async windowId(title = 'Tarnwick ~ 2023', timeoutMs = 30000) {
    const found = await waitFor(() => this.x('xdotool', 'search', '--onlyvisible', '--name', `^${title}$`).catch(() => ''),
      `a window titled ${title}`, timeoutMs)
    return found.split('\n')[0]
  }

  /** Gives the window the keyboard focus and types the keys there. */
  async key(id, ...keys) {
    await this.x('xdotool', 'windowfocus', '--sync', id).catch(() => {})
    await this.x('xdotool', 'key', '--delay', '50', ...keys)
  }

  /** Closes the window from the keyboard, as a user would, and answers how the host ended. */
  async close(id, timeoutMs = 30000) {
    await this.key(id, 'alt+F4')
    const ended = await Promise.race([this.exited, new Promise((resolve) => setTimeout(resolve, timeoutMs, null))])
    if (!ended) throw new Error(`tarnwick.exe did not end within ${timeoutMs} ms of alt+F4`)
    return ended
  }

  /** What the host wrote (it writes nothing that a user sees; a failure goes to its standard error). */
  async hostOutput() {
    return (await readFile(this.output, 'utf8').catch(() => ''))
      .split('\n').filter((line) => line && !/^[0-9a-f]+:(err|fixme|warn|trace):/.test(line))
  }

  /** Ends what is left: the host (if still there) and Chromium. */
  async end() {
    if (this.wine.exitCode === null && this.wine.signalCode === null) {
      this.wine.kill('SIGKILL')
      await this.exited
    }
    await this.driver.close()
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
