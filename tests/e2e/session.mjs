// Drives the real host in a real X display. Without a display it starts Xvfb
// with a small window manager, so the window gets a frame, focus and a close
// button like on a desktop.
import { spawn, execFile } from 'node:child_process'
import { existsSync } from 'node:fs'
import { mkdir } from 'node:fs/promises'
import { dirname } from 'node:path'
import { setTimeout as sleep } from 'node:timers/promises'
import { promisify } from 'node:util'

const run = promisify(execFile)

/** Opens the display to use: the current one, or a new virtual one. */
export async function openDisplay() {
  if (process.env.DISPLAY) return { display: process.env.DISPLAY, close: async () => {} }
  let number = 90
  while (existsSync(`/tmp/.X11-unix/X${number}`) || existsSync(`/tmp/.X${number}-lock`)) number++
  const display = `:${number}`
  const server = spawn('Xvfb', [display, '-screen', '0', '1280x800x24', '-nolisten', 'tcp'], { stdio: 'ignore' })
  for (let i = 0; i < 100 && !existsSync(`/tmp/.X11-unix/X${number}`); i++) await sleep(100)
  const manager = spawn('openbox', [], { stdio: 'ignore', env: { ...process.env, DISPLAY: display } })
  await sleep(500)
  return {
    display,
    close: async () => {
      manager.kill()
      server.kill()
      await sleep(200)
    },
  }
}

export class HostSession {
  /** @type {string[]} */ lines = []
  /** @type {number[]} milliseconds from the start to each line */ times = []
  /** @type {{pattern: RegExp, resolve: (m: RegExpMatchArray) => void}[]} */ #waiters = []

  /**
   * Starts the host and collects what it writes (the page's console included).
   * @param {{executable: string, args?: string[], display: string, env?: Record<string,string>, cwd?: string}} options
   */
  static async start({ executable, args = [], display, env = {}, cwd }) {
    const session = new HostSession()
    session.display = display
    session.started = process.hrtime.bigint()
    session.child = spawn(executable, args, {
      cwd,
      env: { ...process.env, ...env, DISPLAY: display, NO_AT_BRIDGE: '1' },
      stdio: ['ignore', 'pipe', 'pipe'],
    })
    session.exited = new Promise((resolve) => session.child.on('exit', (code, signal) => resolve({ code, signal })))
    for (const stream of [session.child.stdout, session.child.stderr]) {
      let pending = ''
      stream.setEncoding('utf8')
      stream.on('data', (chunk) => {
        pending += chunk
        let end
        while ((end = pending.indexOf('\n')) >= 0) {
          session.#take(pending.slice(0, end))
          pending = pending.slice(end + 1)
        }
      })
    }
    return session
  }

  #take(line) {
    this.lines.push(line)
    this.times.push(Number(process.hrtime.bigint() - this.started) / 1e6)
    this.#waiters = this.#waiters.filter(({ pattern, resolve }) => {
      const match = line.match(pattern)
      if (match) resolve(Object.assign(match, { at: this.times.at(-1) }))
      return !match
    })
  }

  /** The page's console lines ("log", "error", "warn"), in order. */
  consoleLines(level = 'LOG') {
    return this.lines.flatMap((line) => {
      const match = line.match(new RegExp(`CONSOLE ${level} (.*)$`))
      return match ? [match[1]] : []
    })
  }

  /** Waits for a line of output matching the pattern (earlier lines count). */
  waitForLine(pattern, timeoutMs = 30000) {
    const seen = this.lines.findIndex((line) => pattern.test(line))
    if (seen >= 0) return Promise.resolve(Object.assign(this.lines[seen].match(pattern), { at: this.times[seen] }))
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`no line matching ${pattern} within ${timeoutMs} ms; output:\n${this.lines.join('\n')}`)), timeoutMs)
      this.#waiters.push({ pattern, resolve: (match) => { clearTimeout(timer); resolve(match) } })
    })
  }

  async x(tool, ...args) {
    const { stdout } = await run(tool, args, { env: { ...process.env, DISPLAY: this.display } })
    return stdout.trim()
  }

  /** The X window whose title is exactly `title`. */
  async windowId(title = 'Tarnwick ~ 2023', timeoutMs = 30000) {
    const deadline = Date.now() + timeoutMs
    for (;;) {
      const found = await this.x('xdotool', 'search', '--onlyvisible', '--name', `^${title}$`).catch(() => '')
      if (found) return found.split('\n')[0]
      if (Date.now() > deadline) throw new Error(`no window titled ${title}`)
      await sleep(100)
    }
  }

  async geometry(id) {
    const info = await this.x('xwininfo', '-id', id)
    const value = (name) => Number(info.match(new RegExp(`${name}:\\s+(-?\\d+)`))[1])
    return { x: value('Absolute upper-left X'), y: value('Absolute upper-left Y'), width: value('Width'), height: value('Height') }
  }

  async screenshot(file, id = 'root') {
    await mkdir(dirname(file), { recursive: true })
    await this.x('import', '-window', id, file)
  }

  /** The colour of one pixel of a screenshot, as "#rrggbb". */
  async pixel(file, x, y) {
    const text = await this.x('convert', file, '-format', `%[hex:p{${x},${y}}]`, 'info:')
    return '#' + text.slice(0, 6).toUpperCase()
  }

  /**
   * Takes screenshots of the window until the pixel shows the colour (the web
   * view may take a moment to paint on a new display); answers the colour
   * last seen, the last screenshot staying in `file`.
   */
  async waitForPixel(file, id, x, y, colour, timeoutMs = 10000) {
    const deadline = Date.now() + timeoutMs
    for (;;) {
      await this.screenshot(file, id)
      const seen = await this.pixel(file, x, y)
      if (seen === colour || Date.now() > deadline) return seen
      await sleep(250)
    }
  }

  /** Clicks at a point of the window's client area. */
  async click(id, x, y) {
    const at = await this.geometry(id)
    await this.x('xdotool', 'mousemove', String(at.x + x), String(at.y + y), 'click', '1')
  }

  async key(id, ...keys) {
    await this.x('xdotool', 'windowactivate', '--sync', id).catch(() => {})
    await this.x('xdotool', 'key', ...keys)
  }

  /** Closes the window as its close button would and waits for the host to end. */
  async close(id) {
    await this.x('wmctrl', '-i', '-c', id)
    return this.exited
  }

  kill() {
    if (this.child.exitCode === null) this.child.kill('SIGKILL')
  }
}
