// Drives the real host in a real X display. Without a display it starts Xvfb
// with a small window manager, so the window gets a frame, focus and a close
// button like on a desktop.
import { spawn, execFile } from 'node:child_process'
import { mkdir } from 'node:fs/promises'
import { dirname } from 'node:path'
import { setTimeout as sleep } from 'node:timers/promises'
import { promisify } from 'node:util'

const run = promisify(execFile)

/**
 * Checks `condition` every `intervalMs` until it answers something truthy,
 * and answers that; after `timeoutMs` fails, naming `what` was awaited. The
 * timeout only guards against a hang: nothing is asserted about the time.
 * @template T
 * @param {() => Promise<T>|T} condition
 * @param {string} what
 */
export async function waitFor(condition, what, timeoutMs = 30000, intervalMs = 50) {
  const deadline = Date.now() + timeoutMs
  for (;;) {
    const answer = await condition()
    if (answer) return answer
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`)
    await sleep(intervalMs)
  }
}

/** Opens the display to use: the current one, or a new virtual one. */
export async function openDisplay() {
  if (process.env.DISPLAY) return { display: process.env.DISPLAY, close: async () => {} }
  // The server takes the first free display number itself and writes it once
  // it listens there: no other session can take the same one meanwhile. It
  // must not reset when its last client leaves: a check below that ends
  // before the window manager has connected would otherwise reset it under
  // the window manager's connection, which then fails.
  const server = started(spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x800x24', '-nolisten', 'tcp', '-noreset'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] }))
  const display = await new Promise((resolve, reject) => {
    let written = ''
    server.stdio[3].setEncoding('utf8')
    server.stdio[3].on('data', (chunk) => {
      written += chunk
      if (written.includes('\n')) resolve(`:${written.trim()}`)
    })
    server.ended.then((code) => reject(new Error(`the X server ended (${code}) before it said its display`)))
  })
  const manager = started(spawn('openbox', [], { stdio: ['ignore', 'ignore', 'pipe'], env: { ...process.env, DISPLAY: display } }))
  let said = ''
  manager.stderr.setEncoding('utf8')
  manager.stderr.on('data', (chunk) => { said += chunk })
  const allSaid = new Promise((resolve) => manager.stderr.on('close', resolve))
  let managerEnded = null
  manager.ended.then((code) => { managerEnded = `ended (${code})` })
  const close = async () => {
    for (const program of [manager, server]) {
      program.kill()
      await program.ended
    }
  }
  try {
    // The window manager names its check window on the root once it has
    // taken the screen: windows mapped from then on get their frames.
    await waitFor(async () => {
      if (managerEnded) throw new Error(`the window manager on ${display} ${managerEnded}`)
      return run('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], { env: { ...process.env, DISPLAY: display } })
        .then(({ stdout }) => /window id #/.test(stdout), () => false)
    }, `the window manager on ${display}`, 60000)
  } catch (error) {
    await close()
    await allSaid
    throw new Error(`${error.message}; the window manager said: ${said.trim() || 'nothing'}`)
  }
  return { display, close }
}

/** Adds `ended`, a promise of the program's end, to a spawned program. */
function started(program) {
  program.ended = new Promise((resolve) => program.on('exit', resolve))
  return program
}

export class HostSession {
  /** @type {string[]} */ lines = []
  /** @type {number[]} milliseconds from the start to each line */ times = []
  /** @type {{pattern: RegExp, remaining: number, resolve: (m: RegExpMatchArray) => void}[]} */ #waiters = []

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
    // Once the host has ended and its output streams, which its web
    // processes share, have closed: every line it wrote has been taken.
    session.exited = new Promise((resolve) => {
      session.child.on('close', (code, signal) => resolve({ code, signal }))
      session.child.on('error', (error) => resolve({ code: null, signal: null, error }))
    })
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
    this.#waiters = this.#waiters.filter((waiter) => {
      const match = line.match(waiter.pattern)
      if (!match || --waiter.remaining > 0) return true
      waiter.resolve(Object.assign(match, { at: this.times.at(-1) }))
      return false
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
    return this.waitForLines(pattern, 1, timeoutMs)
  }

  /** Waits for the `count`th line of output matching the pattern, and answers its match. */
  waitForLines(pattern, count, timeoutMs = 30000) {
    const seen = this.lines.flatMap((line, index) => pattern.test(line) ? [index] : [])
    if (seen.length >= count) {
      const index = seen[count - 1]
      return Promise.resolve(Object.assign(this.lines[index].match(pattern), { at: this.times[index] }))
    }
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`no line ${count} matching ${pattern} within ${timeoutMs} ms; output:\n${this.lines.join('\n')}`)), timeoutMs)
      this.#waiters.push({ pattern, remaining: count - seen.length, resolve: (match) => { clearTimeout(timer); resolve(match) } })
    })
  }

  async x(tool, ...args) {
    const { stdout } = await run(tool, args, { env: { ...process.env, DISPLAY: this.display } })
    return stdout.trim()
  }

  /** The mapped X window whose title is exactly `title`, once there is one. */
  async windowId(title = 'Tarnwick ~ 2023', timeoutMs = 30000) {
    const found = await waitFor(() => this.x('xdotool', 'search', '--onlyvisible', '--name', `^${title}$`).catch(() => ''),
      `a window titled ${title}`, timeoutMs)
    return found.split('\n')[0]
  }

  /** Waits until the window is no longer shown (unmapped or destroyed). */
  async windowGone(id, timeoutMs = 30000) {
    await waitFor(() => this.x('xwininfo', '-id', id).then((info) => !/Map State:\s+IsViewable/.test(info), () => true),
      `window ${id} to go`, timeoutMs)
  }

  /** Waits until the window (or a window inside it) holds the keyboard focus. */
  async waitForFocus(id, timeoutMs = 30000) {
    await waitFor(() => this.x('xdotool', 'getwindowfocus').then((focused) => focused === id, () => false),
      `window ${id} to take the focus`, timeoutMs)
  }

  /** The value of an X property of the window, as xprop writes it (empty when it is not set). */
  async property(id, name) {
    const text = await this.x('xprop', '-id', id, name)
    return /not found\.$|no such atom/.test(text) ? '' : text
  }

  /**
   * The window manager's frame around a client window: the top-level window
   * that holds it, with its outer size (border included) on the root.
   */
  async frame(id) {
    let frame = id
    for (;;) {
      const tree = await this.x('xwininfo', '-tree', '-id', frame)
      const parent = tree.match(/Parent window id: (0x[0-9a-f]+)( \(the root window\))?/)
      if (parent[2]) break
      frame = parent[1]
    }
    const info = await this.x('xwininfo', '-id', frame)
    const value = (name) => Number(info.match(new RegExp(`${name}:\\s+(-?\\d+)`))[1])
    const border = value('Border width')
    return {
      x: value('Absolute upper-left X') - border,
      y: value('Absolute upper-left Y') - border,
      width: value('Width') + 2 * border,
      height: value('Height') + 2 * border,
    }
  }

  /** The size of the screen, as the root window measures it. */
  async screenSize() {
    const { width, height } = await this.geometry('root')
    return { width, height }
  }

  async geometry(id) {
    const info = await this.x('xwininfo', ...(id === 'root' ? ['-root'] : ['-id', id]))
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
  async waitForPixel(file, id, x, y, colour, timeoutMs = 30000) {
    let seen
    await waitFor(async () => {
      await this.screenshot(file, id)
      seen = await this.pixel(file, x, y)
      return seen === colour
    }, `${colour} at (${x}, ${y}) of window ${id}`, timeoutMs, 250).catch(() => {})
    return seen
  }

  /** Clicks at a point of the window's client area. */
  async click(id, x, y) {
    const at = await this.geometry(id)
    await this.x('xdotool', 'mousemove', String(at.x + x), String(at.y + y), 'click', '1')
  }

  /** Types the keys into the window, once it holds the keyboard focus. */
  async key(id, ...keys) {
    await this.x('xdotool', 'windowactivate', '--sync', id).catch(() => {})
    await this.waitForFocus(id)
    await this.x('xdotool', 'key', ...keys)
  }

  /**
   * Closes the window as its close button would and waits for the host to
   * end and its output to close. The limit only turns a hang into a failure
   * that says which of the two never came: the host's end, or the end of
   * what still holds its output (its web processes share it).
   */
  async close(id, timeoutMs = 60000) {
    await this.x('wmctrl', '-i', '-c', id)
    let timer
    const late = new Promise((resolve, reject) => {
      timer = setTimeout(() => reject(new Error(this.child.exitCode === null && this.child.signalCode === null
        ? `the host still runs ${timeoutMs} ms after its window ${id} was closed`
        : `the host has ended, but its output is still held open ${timeoutMs} ms after its window ${id} was closed`)), timeoutMs)
    })
    try {
      return await Promise.race([this.exited, late])
    } finally {
      clearTimeout(timer)
    }
  }

  kill() {
    if (this.child.exitCode === null) this.child.kill('SIGKILL')
  }
}
