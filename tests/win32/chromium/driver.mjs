// The Linux side of the stand-in WebView2 loader's Chromium mode: runs
// chromium-headless-shell with the DevTools protocol over a pipe, listens on
// 127.0.0.1 for the loaders inside tarnwick.exe (Wine), carries the host's
// WebView2 calls to Chromium and Chromium's events back, and gives the test
// what it needs to drive and watch each page. Every loader that connects is
// one more page target of the same Chromium, as two programs on one data
// folder share one browser process.
//
// A loader and the driver exchange JSON lines. From the loader, each with an
// `id` that the driver's `{reply, result}` answers where a result is due:
//   createView                 a page target of its own (answers nothing else)
//   filter {pattern}           requests matching it go to the loader
//   addScript {source}         run at the start of every document (answers its identifier)
//   navigate {url}             the main frame loads the address (no answer is awaited)
//   post {json}                a message to the current document
//   bounds {width, height}     the view's size in device pixels
//   answer {request, action: fulfil|continue|fail, status, reason, headers, body (hex)}
//   newWindow {target, handled}
//   setting {name, value}      the host has put one of the web view's settings
//   background {r, g, b, a}    the colour shown before the page paints
//   allowExternalDrop {value}  whether files dropped from outside reach the page
//   key {type, ...}            a key of the keyboard, as Input.dispatchKeyEvent takes it
//   mouse {type, x, y, ...}    the mouse, in device pixels of the view
//   browser {action}           the browser acts on its own (zoom-in, reload, devtools, context-menu...)
//   refused {text}             the loader refused a call of the host (strictness.h)
//   close                      the view ends
// From the driver, events in Chromium's order:
//   request {request, url, navigation}   a request paused for the loader's answer
//   message {source, json, files?}       the page posted a message (with the Linux paths of
//                                        the files posted beside it)
//   contentLoading                       a new main-frame document
//   navigationCompleted {success, status} the main frame's navigation ended
//   newWindow {target, url}              the page opened a window (Chromium names its
//                                        address only once it loads: often empty here)
//   contextMenu                          the page did not keep a right-click to itself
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
// Chromium's zoom levels, as its browser steps through them.
const zoomLevels = [0.25, 1 / 3, 0.5, 2 / 3, 0.75, 0.8, 0.9, 1, 1.1, 1.25, 1.5, 1.75, 2, 2.5, 3, 4, 5]

export class ChromiumDriver {
  /** @type {PageView[]} one a loader, in the order they connect (and the next, waiting for its loader) */
  views = []

  /**
   * Starts Chromium and listens for loaders.
   * @param {{scale?: number, scripts?: string[]}} options the device scale factor the pages are drawn at,
   *   and scripts of the test's own (a probe) to run at the start of every document, after the web
   *   view's and before the host's
   */
  static async start({ scale = 1, scripts = [] } = {}) {
    const driver = new ChromiumDriver()
    driver.scale = scale
    driver.scripts = scripts
    driver.profile = await mkdtemp(join(tmpdir(), 'tarnwick-chromium-'))
    // As the runtime shows a page: scroll bars where the page overflows, and
    // sound only once the user has acted in the document.
    const args = ['--remote-debugging-pipe', `--user-data-dir=${driver.profile}`, '--no-first-run',
      '--autoplay-policy=document-user-activation-required']
    if (process.getuid?.() === 0) args.push('--no-sandbox')
    // A process group of its own: ending the group ends every Chromium process.
    driver.browser = spawn(chromiumProgram, args, { detached: true, stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] })
    driver.browserEnded = new Promise((resolve) => driver.browser.on('exit', (code, signal) => resolve({ code, signal })))
    driver.browser.stderr.resume()
    driver.pipe = new DevToolsPipe(driver.browser.stdio[3], driver.browser.stdio[4])
    driver.pipe.on('event', (event) => driver.#onDevTools(event))
    driver.pipe.on('close', () => { for (const view of driver.views) view.browserGone() })
    await driver.pipe.send('Browser.getVersion').then((version) => { driver.version = version.product })
    // Nothing is ever saved: a download would be the page handing a file over.
    await driver.pipe.send('Browser.setDownloadBehavior', { behavior: 'deny', eventsEnabled: true })
    driver.server = createServer((socket) => driver.#onLoader(socket))
    driver.server.listen(0, '127.0.0.1')
    await once(driver.server, 'listening')
    driver.address = `127.0.0.1:${driver.server.address().port}`
    return driver
  }

  /** Claims the view of the next loader to connect: loaders connect in the order their hosts start. */
  nextView() {
    const view = this.views.find((unclaimed) => !unclaimed.claimed) ?? this.#addView()
    view.claimed = true
    return view
  }

  #addView() {
    const view = new PageView(this)
    this.views.push(view)
    return view
  }

  #onLoader(socket) {
    ;(this.views.find((view) => !view.connected) ?? this.#addView()).connect(socket)
  }

  #onDevTools(event) {
    const { method, params, sessionId } = event
    if (method === 'Target.targetCreated' && params.targetInfo.openerId) {
      this.views.find((view) => view.targetId === params.targetInfo.openerId)?.windowOpened(params.targetInfo)
      return
    }
    if (method === 'Browser.downloadWillBegin') {
      for (const view of this.views) view.note(`download ${params.url}`)
      return
    }
    this.views.find((view) => view.session && view.session === sessionId)?.onDevTools(method, params)
  }

  /** How many pages Chromium holds open. */
  async pageCount() {
    const { targetInfos } = await this.pipe.send('Target.getTargets')
    return targetInfos.filter((target) => target.type === 'page').length
  }

  /** Ends Chromium's browser process, as a failure of the runtime would; its helpers follow it. */
  killBrowser() {
    try { process.kill(this.browser.pid, 'SIGKILL') } catch {}
    return this.browserEnded
  }

  /** Ends Chromium (its whole process group) and stops listening. */
  async close() {
    this.server?.close()
    for (const view of this.views) view.disconnect()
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

/** One loader's web view: its page target, and what the test sees of it. */
export class PageView {
  /** Every console line of the page ("CONSOLE LOG text"), and what the driver saw, in order. */
  lines = []
  /** What the loader answered and what the browser did of its own: "navigation <url> cancelled=<0|1>", "browser reload"... */
  record = []
  /** The calls of the host that the loader refused (strictness.h): none, in a sound host. */
  refused = []
  /** The settings the host has put, by name. */
  settings = {}
  /** Whether files dropped from outside reach the page (the runtime's default: yes). */
  allowExternalDrop = true
  /** The page's zoom, as the browser's zoom keys and wheel would set it. */
  zoom = 1
  claimed = false
  connected = false
  /** @type {{pattern: RegExp, resolve: (m: RegExpMatchArray) => void}[]} */
  #waiters = []
  #filters = []
  #frames = new Map()  // frame id -> its document's address
  #contexts = new Map()  // execution context id -> frame id
  #pausedRequests = new Map()
  #outbox = Promise.resolve()  // events to the loader, in order
  #failedNavigation = false
  #loader = null
  #loaderClosed

  constructor(driver) {
    this.driver = driver
    this.pipe = driver.pipe
    this.loaderEnded = new Promise((resolve) => { this.#loaderClosed = resolve })
  }

  // The loader's side.

  connect(socket) {
    this.connected = true
    this.#loader = socket
    socket.on('close', () => {
      this.note('loader disconnected')
      this.#loaderClosed()
    })
    socket.setNoDelay(true)
    let pending = ''
    socket.setEncoding('utf8')
    socket.on('data', (chunk) => {
      pending += chunk
      let end
      while ((end = pending.indexOf('\n')) >= 0) {
        const line = pending.slice(0, end)
        pending = pending.slice(end + 1)
        this.#fromLoader(JSON.parse(line)).catch((error) => this.note(`driver error ${error.message}`))
      }
    })
    socket.on('error', () => {})
  }

  disconnect() {
    this.#loader?.destroy()
  }

  /** Sends an event to the loader after those before it; `event` may be a promise of one. */
  #toLoader(event) {
    this.#outbox = this.#outbox.then(() => event).then((message) => {
      if (message && this.#loader && !this.#loader.destroyed) this.#loader.write(JSON.stringify(message) + '\n')
    }).catch((error) => this.note(`driver error ${error.message}`))
  }

  #reply(message, result = {}) {
    if (this.#loader && !this.#loader.destroyed) this.#loader.write(JSON.stringify({ reply: message.id, result }) + '\n')
  }

  #send(method, params = {}) {
    return this.pipe.send(method, params, this.session)
  }

  async #fromLoader(message) {
    switch (message.op) {
      case 'createView': return this.#reply(message, await this.#createView())
      case 'filter':
        this.#filters.push(message.pattern)
        return this.#interceptRequests()
      case 'addScript': {
        const { identifier } = await this.#send('Page.addScriptToEvaluateOnNewDocument', { source: message.source })
        return this.#reply(message, { identifier })
      }
      case 'navigate':
        // Not awaited: the document's request waits for the loader's answer.
        this.#send('Page.navigate', { url: message.url }).catch(() => {})
        return
      case 'post':
        this.#send('Runtime.evaluate', { expression: `__tarnwickStandInDeliver(${message.json})` }).catch(() => {})
        return
      case 'bounds':
        this.bounds = { width: message.width, height: message.height }
        return this.#applyMetrics()
      case 'answer': return this.#answerRequest(message)
      case 'newWindow':
        this.record.push(`new-window ${message.url} handled=${message.handled ? 1 : 0}`)
        // Handled without a window given: none opens. Otherwise it stays, as a window of its own.
        if (message.handled) return this.pipe.send('Target.closeTarget', { targetId: message.target }).catch(() => {})
        return
      case 'setting':
        this.settings[message.name] = message.value
        return
      case 'background':
        return this.#send('Emulation.setDefaultBackgroundColorOverride',
          { color: { r: message.r, g: message.g, b: message.b, a: message.a / 255 } })
      case 'allowExternalDrop':
        this.allowExternalDrop = message.value
        return
      case 'key': {
        const { op, id, ...key } = message
        return this.#send('Input.dispatchKeyEvent', key)
      }
      case 'mouse': {
        const { op, id, x, y, ...mouse } = message
        const css = this.driver.scale * this.zoom
        return this.#send('Input.dispatchMouseEvent', { ...mouse, x: x / css, y: y / css })
      }
      case 'browser': return this.#browserAction(message.action)
      case 'refused':
        this.refused.push(message.text)
        this.note(`refused ${message.text}`)
        return
      case 'close':
        this.closedByHost = true
        return this.pipe.send('Target.closeTarget', { targetId: this.targetId }).catch(() => {})
    }
  }

  async #createView() {
    const { targetId } = await this.pipe.send('Target.createTarget', { url: 'about:blank' })
    const { sessionId } = await this.pipe.send('Target.attachToTarget', { targetId, flatten: true })
    this.targetId = targetId
    this.session = sessionId
    await Promise.all([this.#send('Page.enable'), this.#send('Runtime.enable'), this.#send('Inspector.enable'),
      this.#send('Page.setLifecycleEventsEnabled', { enabled: true })])
    await this.#send('Runtime.addBinding', { name: bindingName })
    for (const source of [shim, ...this.driver.scripts]) await this.#send('Page.addScriptToEvaluateOnNewDocument', { source })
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
    return this.#send('Fetch.enable', { patterns })
  }

  #answerRequest({ request, action, status, reason, headers, body }) {
    const paused = this.#pausedRequests.get(request)
    this.#pausedRequests.delete(request)
    if (paused?.navigation) {
      this.record.push(`navigation ${paused.url} cancelled=${action === 'fail' ? 1 : 0}`)
      // A cancelled navigation ends at once, unsuccessfully; a document that
      // the host answers with an error status loads as a failed one.
      if (action === 'fail') this.#toLoader({ event: 'navigationCompleted', success: false, status: 'canceled' })
      else this.#failedNavigation = action === 'fulfil' && status >= 400
    }
    if (action === 'fail') return this.#send('Fetch.failRequest', { requestId: request, errorReason: 'Aborted' })
    if (action === 'continue') return this.#send('Fetch.continueRequest', { requestId: request })
    const responseHeaders = String(headers ?? '').split(/\r?\n/).filter(Boolean).map((line) => {
      const colon = line.indexOf(':')
      return { name: line.slice(0, colon).trim(), value: line.slice(colon + 1).trim() }
    })
    return this.#send('Fetch.fulfillRequest', {
      requestId: request, responseCode: status, responsePhrase: reason || undefined, responseHeaders,
      body: Buffer.from(body ?? '', 'hex').toString('base64'),
    })
  }

  // The browser's own doings, which the host's settings allow or not.
  async #browserAction(action) {
    this.record.push(`browser ${action}`)
    this.note(`browser ${action}`)
    if (action === 'reload') return this.#send('Page.reload')
    const step = { 'zoom-in': 1, 'zoom-out': -1 }[action]
    if (step) {
      const at = zoomLevels.findIndex((level) => Math.abs(level - this.zoom) < 1e-6)
      this.zoom = zoomLevels[Math.min(Math.max(at + step, 0), zoomLevels.length - 1)]
    } else if (action === 'zoom-reset') {
      this.zoom = 1
    } else {
      return
    }
    return this.#applyMetrics()
  }

  // The view's size in device pixels, at the driver's scale and the page's zoom.
  #applyMetrics() {
    if (!this.bounds) return
    const css = this.driver.scale * this.zoom
    return this.#send('Emulation.setDeviceMetricsOverride', {
      width: Math.round(this.bounds.width / css), height: Math.round(this.bounds.height / css),
      deviceScaleFactor: css, mobile: false,
    })
  }

  // Chromium's side.

  windowOpened(targetInfo) {
    this.#toLoader({ event: 'newWindow', target: targetInfo.targetId, url: targetInfo.url })
  }

  browserGone() {
    this.#toLoader({ event: 'processFailed', kind: 'browser' })
  }

  onDevTools(method, params) {
    switch (method) {
      case 'Fetch.requestPaused': {
        const navigation = params.resourceType === 'Document' && params.frameId === this.targetId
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
          this.note(`document ${params.frame.url}`)
          if (params.frame.url.startsWith('chrome-error:')) this.#failedNavigation = true
          this.#toLoader({ event: 'contentLoading' })
        }
        return
      case 'Page.loadEventFired':
        this.note(`load ${this.#failedNavigation ? 'failed' : 'ok'}`)
        this.#toLoader({ event: 'navigationCompleted', success: !this.#failedNavigation,
          status: this.#failedNavigation ? 'failed' : 'ok' })
        this.#failedNavigation = false
        return
      case 'Page.lifecycleEvent':
        // The first paint of a main-frame document, for the start figure.
        if (params.frameId === this.targetId && (params.name === 'firstPaint' || params.name === 'firstContentfulPaint'))
          this.note(`paint ${params.name}`)
        return
      case 'Runtime.executionContextCreated':
        this.#contexts.set(params.context.id, params.context.auxData?.frameId)
        return
      case 'Runtime.bindingCalled':
        if (params.name === bindingName) this.#fromPage(params.executionContextId, JSON.parse(params.payload))
        return
      case 'Runtime.consoleAPICalled': {
        const level = { log: 'LOG', info: 'LOG', error: 'ERROR', warning: 'WARN' }[params.type] ?? params.type.toUpperCase()
        this.note(`CONSOLE ${level} ${params.args.map(describe).join(' ')}`)
        return
      }
      case 'Runtime.exceptionThrown':
        this.note(`CONSOLE ERROR ${params.exceptionDetails.exception?.description ?? params.exceptionDetails.text}`)
        return
      case 'Inspector.targetCrashed':
        this.note('renderer crashed')
        this.#toLoader({ event: 'processFailed', kind: 'render' })
    }
  }

  // What the shim passed on from a document: a message, with the files
  // posted beside it; or a right-click that the page left to the browser.
  #fromPage(context, { post, objects, contextMenu }) {
    if (contextMenu) {
      this.#toLoader({ event: 'contextMenu' })
      return
    }
    const source = this.#frames.get(this.#contexts.get(context)) ?? ''
    const json = JSON.stringify(post)
    if (objects === undefined) {
      this.#toLoader({ event: 'message', source, json })
      return
    }
    this.#toLoader(this.#filesPosted(context, objects).then((files) => ({ event: 'message', source, json, files })))
  }

  // The paths of the File objects that the shim keeps under `key`.
  async #filesPosted(contextId, key) {
    const { result } = await this.#send('Runtime.evaluate',
      { expression: `__tarnwickStandInTakeObjects(${JSON.stringify(key)})`, contextId })
    const { result: properties } = await this.#send('Runtime.getProperties', { objectId: result.objectId, ownProperties: true })
    const files = properties.filter((property) => /^\d+$/.test(property.name)).sort((a, b) => a.name - b.name)
    return Promise.all(files.map(async ({ value }) => (await this.#send('DOM.getFileInfo', { objectId: value.objectId })).path))
  }

  note(line) {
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
    const { result, exceptionDetails } = await this.#send('Runtime.evaluate',
      { expression, returnByValue: true, awaitPromise: true, userGesture })
    if (exceptionDetails) throw new Error(`${expression}: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`)
    return result.value
  }

  /**
   * Drags files and folders from outside (Linux paths) onto the page at a point of its layout, and
   * drops them there, as a user dragging from Explorer would; nothing happens unless the host allows
   * drops from outside.
   */
  async dropFiles(files, { x = 287, y = 175 } = {}) {
    if (!this.allowExternalDrop) {
      this.record.push('drop refused')
      return
    }
    const data = { items: [], files, dragOperationsMask: 1 }
    for (const type of ['dragEnter', 'dragOver', 'drop']) await this.#send('Input.dispatchDragEvent', { type, x, y, data })
  }

  /** Writes a PNG of the page as the window shows it. */
  async screenshot(file) {
    const { data } = await this.#send('Page.captureScreenshot', { format: 'png' })
    await mkdir(dirname(file), { recursive: true })
    await writeFile(file, Buffer.from(data, 'base64'))
  }

  /** The page sees the system's colour scheme as dark (true) or light. */
  prefersDark(dark) {
    return this.#send('Emulation.setEmulatedMedia', { features: [{ name: 'prefers-color-scheme', value: dark ? 'dark' : 'light' }] })
  }

  /** Ends the page's renderer process, as a crash would, once Chromium has said so. */
  async crashRenderer(timeoutMs = 30000) {
    const crashed = new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`the renderer did not crash within ${timeoutMs} ms`)), timeoutMs)
      this.#waiters.push({ pattern: /^renderer crashed$/, resolve: () => { clearTimeout(timer); resolve() } })
    })
    // Chromium may never answer the command of a renderer it has ended.
    this.#send('Page.crash').catch(() => {})
    await crashed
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
