// The Windows start figure (a benchmark, not a test): from the start of
// tarnwick.exe under Wine, its page drawn by Chromium behind the stand-in
// WebView2 loader, to the page's first contentful paint in Chromium, against
// a bare WebView2 program under Wine with the same loader and Chromium, which
// serves the same page files through WebResourceRequested and navigates
// (bench/win32/bare_webview2.cpp): what is left is the host's own; the same
// program with the host's bridge script added shows that piece's share. For
// information, also against the same driver and Chromium opening the same
// page files with no Windows program at all: a loader of the benchmark's own,
// in this process, that serves the page's build folder over the driver's
// socket. Each start gets a fresh Chromium, already running when the clock
// starts. Median of N starts each, interleaved.
//   node bench/windows-start.mjs <stand-in host folder> <page build folder> [runs] [bare WebView2 program folder]
// WINEPREFIX names the prefix, whose server runs; DISPLAY the X display.
import { spawn } from 'node:child_process'
import { readFile } from 'node:fs/promises'
import { connect } from 'node:net'
import { extname, join, resolve } from 'node:path'
import { ChromiumDriver } from '../tests/win32/chromium/driver.mjs'

const [standInHost, pageFolder] = process.argv.slice(2, 4).map((path) => resolve(path))
const runs = Number(process.argv[4] ?? 5)
const bareProgram = process.argv[5] ? resolve(process.argv[5]) : null
const origin = 'https://tarnwick.localhost'
const painted = /^paint firstContentfulPaint$/
const contentTypes = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml',
  '.png': 'image/png', '.mp3': 'audio/mpeg', '.woff': 'application/font-woff', '.woff2': 'application/font-woff' }

/** Milliseconds from starting a WebView2 program under Wine to the first contentful paint. */
async function wineStart(executable, ...args) {
  const driver = await ChromiumDriver.start()
  const view = driver.nextView()
  const began = performance.now()
  const wine = spawn('wine', [executable, ...args], {
    env: { ...process.env, TARNWICK_STAND_IN_CHROMIUM: driver.address }, stdio: 'ignore',
  })
  const ended = new Promise((resolve) => wine.on('exit', resolve))
  try {
    await view.waitForLine(painted, 60000)
    return performance.now() - began
  } finally {
    wine.kill('SIGKILL')
    await ended
    await driver.close()
  }
}

/** Milliseconds from a bare loader's connection to the first contentful paint of the same files. */
async function bareStart() {
  const driver = await ChromiumDriver.start()
  const view = driver.nextView()
  const began = performance.now()
  const [host, port] = driver.address.split(':')
  const socket = connect(Number(port), host)
  const send = (message) => socket.write(JSON.stringify(message) + '\n')
  let pending = ''
  socket.setEncoding('utf8')
  socket.on('data', async (chunk) => {
    pending += chunk
    for (let end; (end = pending.indexOf('\n')) >= 0;) {
      const message = JSON.parse(pending.slice(0, end))
      pending = pending.slice(end + 1)
      if (message.reply === 1) {
        send({ op: 'filter', pattern: `${origin}/*` })
        send({ op: 'bounds', width: 575, height: 350 })
        send({ op: 'navigate', url: `${origin}/` })
      } else if (message.event === 'request') {
        send(await answer(message))
      }
    }
  })
  socket.on('error', () => {})
  send({ id: 1, op: 'createView' })
  try {
    await view.waitForLine(painted, 60000)
    return performance.now() - began
  } finally {
    socket.destroy()
    await driver.close()
  }
}

/** The page file a request names (the root is index.html), as the host would answer it. */
async function answer({ request, url }) {
  if (!url.startsWith(`${origin}/`)) return { op: 'answer', request, action: 'fail' }
  const path = new URL(url).pathname.slice(1) || 'index.html'
  const body = await readFile(join(pageFolder, path)).catch(() => null)
  if (!body) return { op: 'answer', request, action: 'fulfil', status: 404, reason: 'Not Found', headers: '', body: '' }
  return { op: 'answer', request, action: 'fulfil', status: 200, reason: 'OK',
    headers: `Content-Type: ${contentTypes[extname(path)] ?? 'text/html'}`, body: body.toString('hex') }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)]
const host = []
const bareWebView2 = []
const bareWithScript = []
const bare = []
await bareStart()  // Chromium's files in the page cache for all
for (let run = 0; run < runs; ++run) {
  host.push(await wineStart(join(standInHost, 'tarnwick.exe')))
  if (bareProgram) {
    bareWebView2.push(await wineStart(join(bareProgram, 'bare_webview2.exe')))
    bareWithScript.push(await wineStart(join(bareProgram, 'bare_webview2.exe'), 'script'))
  }
  bare.push(await bareStart())
}
const hostMs = median(host)
const bareMs = median(bare)
const line = (label, value) => console.log(`${label.padEnd(52)} ${value}`)
line('first paint, tarnwick.exe, Wine + Chromium (median)', `${hostMs.toFixed(0).padStart(8)} ms`)
if (bareProgram) {
  const bareWebView2Ms = median(bareWebView2)
  line('first paint, bare WebView2 program, same (median)', `${bareWebView2Ms.toFixed(0).padStart(8)} ms`)
  line('first paint, ratio to the bare WebView2 program', `${(hostMs / bareWebView2Ms).toFixed(2).padStart(8)}`)
  // One piece of the host added to the bare program: what it costs the start.
  line('first paint, bare program with the bridge script (median)', `${median(bareWithScript).toFixed(0).padStart(8)} ms`)
}
line('first paint, same files, no Windows program (median)', `${bareMs.toFixed(0).padStart(8)} ms`)
line('first paint, ratio to no Windows program', `${(hostMs / bareMs).toFixed(2).padStart(8)}`)
