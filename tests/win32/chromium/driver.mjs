// The Linux side of the stand-in WebView2 loader's Chromium mode: runs
// chromium-headless-shell with the DevTools protocol over a pipe, listens on
// 127.0.0.1 for the loader inside tarnwick.exe (Wine), carries the host's
// WebView2 calls to Chromium and Chromium's events back, and gives the test
// what it needs to drive and watch the page.
//
// The loader and the driver exchange JSON lines. From the loader, each with
// an `id` that the driver's `{reply, result}` answers where a result is due:
//   createView                 a page target of its own (answers nothing else)
//   filter {pattern}           requests matching it go to the loader
//   addScript {source}         run at the start of every document (answers its identifier)
//   navigate {url}             the main frame loads the address (no answer is awaited)
//   post {json}                a message to the current document
//   bounds {width, height}     the view's size in device pixels
//   answer {request, action: fulfil|continue|fail, status, reason, headers, body (hex)}
//   newWindow {target, handled}
//   close                      the view ends
// From the driver, events in Chromium's order:
//   request {request, url, navigation}   a request paused for the loader's answer
//   message {source, json}               the page posted a message
//   contentLoading                       a new main-frame document
//   newWindow {target, url}              the page opened a window (Chromium names its
//                                        address only once it loads: often empty here)
//   processFailed {kind: render|browser}
import { spawn } from 'node:child_process'
import { once } from 'node:events'
import { mkdtemp, readFile, rm, writeFile, mkdir } from 'node:fs/promises'
import { createServer } from 'node:net'
import { tmpdir } from 'node:os'
import { dirname, join } from 'node:path'
import { setTimeout as sleep } from 'node:timers/promises'
import { DevToolsPipe } from './devtools-pipe.mjs'

export const chromiumProgram = '/usr/lib/chromium/chromium-headless-shell'
const bindingName = '__tarnwickStandInPost'
const shim = await readFile(new URL('./web-view-shim.js', import.meta.url), 'utf8')

export class ChromiumDriver {
  /** Every console line of the page ("CONSOLE LOG text"), and what the driver saw, in order. */
  lines = []
  /** What the loader answered to navigations and new windows: "navigation <url> cancelled=<0|1>" and the like. */
  record = []
  /** @type {{pattern: RegExp, resolve: (m: RegExpMatchArray) => void}[]} */
  #waiters = []
  #filters = []
  #frames = new Map()  // frame id -> its document's address
  #contexts = new Map()  // execution context id -> frame id
  #pausedRequests = new Map()
  #loader = null
  #session = null
  #targetId = null

  /**
   * Starts Chromium and listens for the loader.
   * @param {{scale?: number, scripts?: string[]}} options the device scale factor the page is drawn at, and
   *   scripts of the test's own (a probe) to run at the start of every document, after the web view's and
   *   before the host's
   */
  static async start({ scale = 1, scripts = [] } = {}) {
    const driver = new ChromiumDriver()
    driver.scale = scale
    driver.scripts = scripts
    driver.profile = await mkdtemp(join(tmpdir(), 'tarnwick-chromium-'))
    // Chromium's own autoplay policy, as WebView2 keeps it: a document the
    // user has interacted with may play sound.
    const args = ['--remote-debugging-pipe', `--user-data-dir=${driver.profile}`, '--no-first-run', '--hide-scrollbars']
    if (process.getuid?.() === 0) args.push('--no-sandbox')
    // A process group of its own: ending the group ends every Chromium process.
    driver.browser = spawn(chromiumProgram, args, { detached: true, stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] })
    driver.browserEnded = new Promise((resolve) => driver.browser.on('exit', (code, signal) => resolve({ code, signal })))
    driver.browser.stderr.resume()
    driver.pipe = new DevToolsPipe(driver.browser.stdio[3], driver.browser.stdio[4])
    driver.pipe.on('event', (event) => driver.#onDevTools(event))
    driver.pipe.on('close', () => driver.#toLoader({ event: 'processFailed', kind: 'browser' }))
    await driver.pipe.send('Browser.getVersion').then((version) => { driver.version = version.product })
    driver.server = createServer((socket) => driver.#onLoader(socket))
    driver.server.listen(0, '127.0.0.1')
    await once(driver.server, 'listening')
    driver.address = `127.0.0.1:${driver.server.address().port}`
    return driver
  }

  // The loader's side.

  #onLoader(socket) {
    if (this.#loader) {
      socket.destroy()
      return
    }
    this.#loader = socket
    this.loaderEnded = once(socket, 'close')
    socket.setNoDelay(true)
    let pending = ''
    socket.setEncoding('utf8')
    socket.on('data', (chunk) => {
      pending += chunk
      let end
      while ((end = pending.indexOf('\n')) >= 0) {
        const line = pending.slice(0, end)
        pending = pending.slice(end + 1)
        this.#fromLoader(JSON.parse(line)).catch((error) => this.#note(`driver error ${error.message}`))
      }
    })
    socket.on('error', () => {})
  }

  #toLoader(message) {
    if (this.#loader && !this.#loader.destroyed) this.#loader.write(JSON.stringify(message) + '\n')
  }

  async #fromLoader(message) {
    const reply = (result = {}) => this.#toLoader({ reply: message.id, result })
    const session = this.#session
    switch (message.op) {
      case 'createView': return reply(await this.#createView())
      case 'filter':
        this.#filters.push(message.pattern)
        return this.#interceptRequests()
      case 'addScript': {
        const { identifier } = await this.pipe.send('Page.addScriptToEvaluateOnNewDocument', { source: message.source }, session)
        return reply({ identifier })
      }
      case 'navigate':
        // Not awaited: the document's request waits for the loader's answer.
        this.pipe.send('Page.navigate', { url: message.url }, session).catch(() => {})
        return
      case 'post':
        this.pipe.send('Runtime.evaluate', { expression: `__tarnwickStandInDeliver(${message.json})` }, session).catch(() => {})
        return
      case 'bounds': {
        this.bounds = { width: message.width, height: message.height }
        return this.pipe.send('Emulation.setDeviceMetricsOverride', {
          width: Math.round(message.width / this.scale), height: Math.round(message.height / this.scale),
          deviceScaleFactor: this.scale, mobile: false,
        }, session)
      }
      case 'answer': return this.#answerRequest(message)
      case 'newWindow':
        this.record.push(`new-window ${message.url} handled=${message.handled ? 1 : 0}`)
        // Handled without a window given: none opens. Otherwise it stays, as a window of its own.
        if (message.handled) return this.pipe.send('Target.closeTarget', { targetId: message.target }).catch(() => {})
        return
      case 'close':
        this.closedByHost = true
        return this.pipe.send('Target.closeTarget', { targetId: this.#targetId }).catch(() => {})
    }
  }

  async #createView() {
    const { targetId } = await this.pipe.send('Target.createTarget', { url: 'about:blank' })
    const { sessionId } = await this.pipe.send('Target.attachToTarget', { targetId, flatten: true })
    this.#targetId = targetId
    this.#session = sessionId
    const send = (method, params = {}) => this.pipe.send(method, params, sessionId)
    await Promise.all([send('Page.enable'), send('Runtime.enable'), send('Inspector.enable'),
      send('Page.setLifecycleEventsEnabled', { enabled: true })])
    await send('Runtime.addBinding', { name: bindingName })
    for (const source of [shim, ...this.scripts]) await send('Page.addScriptToEvaluateOnNewDocument', { source })
    // Windows the page opens, for the host to refuse.
    await this.pipe.send('Target.setDiscoverTargets', { discover: true })
    await this.#interceptRequests()
    return {}
  }

  // Every main-frame document is held for the loader (NavigationStarting),
  // and so is every request that the host's filters name.
  #interceptRequests() {
    const patterns = [{ urlPattern: '*', resourceType: 'Document', requestStage: 'Request' },
      ...this.#filters.map((urlPattern) => ({ urlPattern, requestStage: 'Request' }))]
    return this.pipe.send('Fetch.enable', { patterns }, this.#session)
  }

  #answerRequest({ request, action, status, reason, headers, body }) {
    const paused = this.#pausedRequests.get(request)
    this.#pausedRequests.delete(request)
    if (paused?.navigation) this.record.push(`navigation ${paused.url} cancelled=${action === 'fail' ? 1 : 0}`)
    const session = this.#session
    if (action === 'fail') return this.pipe.send('Fetch.failRequest', { requestId: request, errorReason: 'Aborted' }, session)
    if (action === 'continue') return this.pipe.send('Fetch.continueRequest', { requestId: request }, session)
    const responseHeaders = String(headers ?? '').split(/\r?\n/).filter(Boolean).map((line) => {
      const colon = line.indexOf(':')
      return { name: line.slice(0, colon).trim(), value: line.slice(colon + 1).trim() }
    })
    return this.pipe.send('Fetch.fulfillRequest', {
      requestId: request, responseCode: status, responsePhrase: reason || undefined, responseHeaders,
      body: Buffer.from(body ?? '', 'hex').toString('base64'),
    }, session)
  }

  // Chromium's side.

  #onDevTools({ method, params, sessionId }) {
    if (method === 'Target.targetCreated' && params.targetInfo.openerId && params.targetInfo.openerId === this.#targetId) {
      this.#toLoader({ event: 'newWindow', target: params.targetInfo.targetId, url: params.targetInfo.url })
      return
    }
    if (sessionId !== this.#session) return
    switch (method) {
      case 'Fetch.requestPaused': {
        const navigation = params.resourceType === 'Document' && params.frameId === this.#targetId
        this.#pausedRequests.set(params.requestId, { url: params.request.url, navigation })
        if (!navigation && params.resourceType === 'Document' && !this.#filters.some((f) => matches(f, params.request.url))) {
          // A frame's document off the host's filters: not the loader's business.
          this.#answerRequest({ request: params.requestId, action: 'continue' }).catch(() => {})
          return
        }
        this.#toLoader({ event: 'request', request: params.requestId, url: params.request.url, navigation })
        return
      }
      case 'Page.frameNavigated':
        this.#frames.set(params.frame.id, params.frame.url)
        if (!params.frame.parentId) {
          this.#note(`document ${params.frame.url}`)
          this.#toLoader({ event: 'contentLoading' })
        }
        return
      case 'Page.lifecycleEvent':
        // The first paint of a main-frame document, for the start figure.
        if (params.frameId === this.#targetId && (params.name === 'firstPaint' || params.name === 'firstContentfulPaint'))
          this.#note(`paint ${params.name}`)
        return
      case 'Runtime.executionContextCreated':
        this.#contexts.set(params.context.id, params.context.auxData?.frameId)
        return
      case 'Runtime.bindingCalled':
        if (params.name !== bindingName) return
        this.#toLoader({ event: 'message', source: this.#frames.get(this.#contexts.get(params.executionContextId)) ?? '',
          json: params.payload })
        return
      case 'Runtime.consoleAPICalled': {
        const level = { log: 'LOG', info: 'LOG', error: 'ERROR', warning: 'WARN' }[params.type] ?? params.type.toUpperCase()
        this.#note(`CONSOLE ${level} ${params.args.map(describe).join(' ')}`)
        return
      }
      case 'Runtime.exceptionThrown':
        this.#note(`CONSOLE ERROR ${params.exceptionDetails.exception?.description ?? params.exceptionDetails.text}`)
        return
      case 'Inspector.targetCrashed':
        this.#note('renderer crashed')
        this.#toLoader({ event: 'processFailed', kind: 'render' })
    }
  }

  #note(line) {
    this.lines.push(line)
    this.#waiters = this.#waiters.filter((waiter) => {
      const match = line.match(waiter.pattern)
      if (match) waiter.resolve(match)
      return !match
    })
  }

  // What the test uses.

  /** The page's console lines of one level ("LOG", "ERROR", "WARN"), in order. */
  consoleLines(level = 'LOG') {
    return this.lines.flatMap((line) => line.startsWith(`CONSOLE ${level} `) ? [line.slice(level.length + 9)] : [])
  }

  /** Waits for a line matching the pattern (earlier lines count). */
  waitForLine(pattern, timeoutMs = 30000) {
    const seen = this.lines.find((line) => pattern.test(line))
    if (seen) return Promise.resolve(seen.match(pattern))
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`no line matching ${pattern} within ${timeoutMs} ms; lines:\n${this.lines.join('\n')}`)), timeoutMs)
      this.#waiters.push({ pattern, resolve: (match) => { clearTimeout(timer); resolve(match) } })
    })
  }

  /** Runs an expression in the current document (as if the user acted, when `userGesture`) and answers its value. */
  async evaluate(expression, { userGesture = false } = {}) {
    const { result, exceptionDetails } = await this.pipe.send('Runtime.evaluate',
      { expression, returnByValue: true, awaitPromise: true, userGesture }, this.#session)
    if (exceptionDetails) throw new Error(`${expression}: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`)
    return result.value
  }

  /** Presses keys in the page, as the keyboard would ("Tab", "Enter"). */
  async key(...names) {
    for (const name of names) {
      const code = { Tab: 9, Enter: 13 }[name]
      const base = { key: name, code: name, windowsVirtualKeyCode: code, nativeVirtualKeyCode: code }
      await this.pipe.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', ...base }, this.#session)
      if (name === 'Enter') await this.pipe.send('Input.dispatchKeyEvent', { type: 'char', text: '\r', ...base }, this.#session)
      await this.pipe.send('Input.dispatchKeyEvent', { type: 'keyUp', ...base }, this.#session)
    }
  }

  /** Writes a PNG of the page as the window shows it. */
  async screenshot(file) {
    const { data } = await this.pipe.send('Page.captureScreenshot', { format: 'png' }, this.#session)
    await mkdir(dirname(file), { recursive: true })
    await writeFile(file, Buffer.from(data, 'base64'))
  }

  /** The page sees the system's colour scheme as dark (true) or light. */
  prefersDark(dark) {
    return this.pipe.send('Emulation.setEmulatedMedia',
      { features: [{ name: 'prefers-color-scheme', value: dark ? 'dark' : 'light' }] }, this.#session)
  }

  /** How many pages Chromium holds open. */
  async pageCount() {
    const { targetInfos } = await this.pipe.send('Target.getTargets')
    return targetInfos.filter((target) => target.type === 'page').length
  }

  /** Ends the page's renderer process, as a crash would. */
  crashRenderer() {
    return this.pipe.send('Page.crash', {}, this.#session).catch(() => {})
  }

  /** Ends Chromium (its whole process group) and stops listening. */
  async close() {
    this.server?.close()
    this.#loader?.destroy()
    if (this.browser.exitCode === null && this.browser.signalCode === null) {
      try { process.kill(-this.browser.pid, 'SIGTERM') } catch {}
      const ended = await Promise.race([this.browserEnded, sleep(5000).then(() => null)])
      if (!ended) try { process.kill(-this.browser.pid, 'SIGKILL') } catch {}
      await this.browserEnded
    }
    // Helpers of the group may outlive the browser for a moment.
    try { process.kill(-this.browser.pid, 'SIGKILL') } catch {}
    await rm(this.profile, { recursive: true, force: true, maxRetries: 5 })
  }
}

/** WebView2's filter wildcard: "*" stands for any text. */
function matches(pattern, url) {
  const expression = pattern.split('*').map((part) => part.replace(/[.+?^${}()|[\]\\]/g, '\\$&')).join('.*')
  return new RegExp(`^${expression}$`).test(url)
}

/** A console argument as text, as a console shows it. */
function describe(argument) {
  if ('value' in argument) return typeof argument.value === 'string' ? argument.value : JSON.stringify(argument.value)
  if (argument.type === 'undefined') return 'undefined'
  return argument.description ?? argument.type
}
