import { test, describe, afterEach } from 'node:test'
import assert from 'node:assert/strict'
import { installFakeBridge, settle } from './fakes.js'
import { execute, stdinWrite, killChild, open } from '../bridge/shell.js'
import * as fs from '../bridge/fs.js'
import * as path from '../bridge/path.js'
import { ask, message, confirm } from '../bridge/dialog.js'
import * as api from '../bridge/api.js'

let bridge
afterEach(() => bridge?.remove())

describe('execute collects the events of one run', () => {
  // Starts a run whose host call answers with a process id, and hands back
  // the way to send its events.
  async function startRun(answer = () => 4242) {
    bridge = installFakeBridge(answer)
    const outcome = execute('powershell', ['-Command', 'x'])
    const settled = { value: undefined, error: undefined, done: false }
    outcome.then((value) => Object.assign(settled, { value, done: true }),
      (error) => Object.assign(settled, { error, done: true }))
    await settle()
    const { onEventFn } = bridge.calls[0].args
    return { send: (event, payload) => bridge.emit(onEventFn, { event, payload }), settled }
  }

  test('sends the execute message with a reusable event callback', async () => {
    const { settled } = await startRun()
    assert.equal(bridge.calls.length, 1)
    const { module, cmd, args } = bridge.calls[0]
    assert.equal(module, 'Shell')
    assert.equal(cmd, 'execute')
    assert.deepEqual({ ...args, onEventFn: typeof args.onEventFn },
      { program: 'powershell', args: ['-Command', 'x'], options: {}, onEventFn: 'number' })
    assert.equal(bridge.callbacks.get(args.onEventFn).once, false)
    assert.equal(settled.done, false)
  })

  test('joins the lines of each stream with line feeds, keeping carriage returns', async () => {
    const { send, settled } = await startRun()
    send('Stdout', 'a\r')
    send('Stderr', 'oops')
    send('Stdout', 'b\r')
    send('Stdout', '')
    send('Terminated', { code: 1, signal: null })
    await settle()
    assert.deepEqual(settled.value, { code: 1, signal: null, stdout: 'a\r\nb\r\n', stderr: 'oops' })
  })

  test('a run without output yields empty strings', async () => {
    const { send, settled } = await startRun()
    send('Terminated', { code: 3, signal: null })
    await settle()
    assert.deepEqual(settled.value, { code: 3, signal: null, stdout: '', stderr: '' })
  })

  test('the first Error event rejects, and later events change nothing', async () => {
    const { send, settled } = await startRun()
    send('Stdout', 'fine')
    send('Error', 'invalid utf-8 sequence of 1 bytes from index 3')
    send('Error', 'a second error')
    send('Stdout', 'more')
    send('Terminated', { code: 0, signal: null })
    await settle()
    assert.equal(settled.error, 'invalid utf-8 sequence of 1 bytes from index 3')
    assert.equal(settled.value, undefined)
  })

  test('events after Terminated change nothing', async () => {
    const { send, settled } = await startRun()
    send('Stdout', 'one')
    send('Terminated', { code: 0, signal: null })
    send('Stdout', 'late')
    send('Error', 'late error')
    await settle()
    assert.deepEqual(settled.value, { code: 0, signal: null, stdout: 'one', stderr: '' })
  })

  test('a failed execute call rejects with the host error text', async () => {
    const { settled } = await startRun(() => Promise.reject('program not allowed on the configured shell scope: cmd'))
    await settle()
    assert.equal(settled.error, 'program not allowed on the configured shell scope: cmd')
  })
})

describe('message shapes', () => {
  const cases = [
    ['stdinWrite', () => stdinWrite(7, 'hi'), 'Shell', 'stdinWrite', { pid: 7, buffer: 'hi' }],
    ['killChild', () => killChild(7), 'Shell', 'killChild', { pid: 7 }],
    ['open', () => open('https://example.org', 'firefox'), 'Shell', 'open', { path: 'https://example.org', with: 'firefox' }],
    ['exists', () => fs.exists('C:\\Users'), 'Fs', 'exists', { path: 'C:\\Users', options: {} }],
    ['readDir', () => fs.readDir('C:\\Users', { recursive: false }), 'Fs', 'readDir', { path: 'C:\\Users', options: { recursive: false } }],
    ['removeFile', () => fs.removeFile('a'), 'Fs', 'removeFile', { path: 'a', options: {} }],
    ['removeDir', () => fs.removeDir('a', { recursive: true }), 'Fs', 'removeDir', { path: 'a', options: { recursive: true } }],
    ['writeFile', () => fs.writeFile('a', new Uint8Array([0, 255, 7]), { dir: 24 }), 'Fs', 'writeFile', { path: 'a', contents: [0, 255, 7], options: { dir: 24 } }],
    ['writeFile from an array', () => fs.writeFile('a', [1, 2]), 'Fs', 'writeFile', { path: 'a', contents: [1, 2], options: {} }],
    ['writeTextFile encodes UTF-8 without a byte-order mark', () => fs.writeTextFile('x.reg', 'é\r\n', { dir: 24 }), 'Fs', 'writeFile', { path: 'x.reg', contents: [0xc3, 0xa9, 13, 10], options: { dir: 24 } }],
    ['readTextFile', () => fs.readTextFile('a'), 'Fs', 'readTextFile', { path: 'a', options: {} }],
    ['createDir', () => fs.createDir('a', { recursive: true }), 'Fs', 'createDir', { path: 'a', options: { recursive: true } }],
    ['copyFile', () => fs.copyFile('a', 'b'), 'Fs', 'copyFile', { source: 'a', destination: 'b', options: {} }],
    ['renameFile', () => fs.renameFile('a', 'b', { dir: 24 }), 'Fs', 'renameFile', { oldPath: 'a', newPath: 'b', options: { dir: 24 } }],
    ['resolvePath', () => path.resolvePath('x', 17), 'Path', 'resolvePath', { path: 'x', directory: 17 }],
    ['appCacheDir', () => path.appCacheDir(), 'Path', 'resolvePath', { path: '', directory: 24 }],
    ['resolve', () => path.resolve('a', 'b'), 'Path', 'resolve', { paths: ['a', 'b'] }],
    ['normalize', () => path.normalize('a'), 'Path', 'normalize', { path: 'a' }],
    ['join', () => path.join('a', 'b'), 'Path', 'join', { paths: ['a', 'b'] }],
    ['dirname', () => path.dirname('a'), 'Path', 'dirname', { path: 'a' }],
    ['extname', () => path.extname('a'), 'Path', 'extname', { path: 'a' }],
    ['basename', () => path.basename('a.txt', '.txt'), 'Path', 'basename', { path: 'a.txt', ext: '.txt' }],
    ['isAbsolute', () => path.isAbsolute('a'), 'Path', 'isAbsolute', { path: 'a' }],
    ['ask with defaults', () => ask('Sure?'), 'Dialog', 'askDialog', { message: 'Sure?', title: undefined, type: undefined, buttonLabels: ['Yes', 'No'] }],
    ['ask with a title string', () => ask('Sure?', 'T'), 'Dialog', 'askDialog', { message: 'Sure?', title: 'T', type: undefined, buttonLabels: ['Yes', 'No'] }],
    ['ask with labels', () => ask(12, { title: 'T', type: 'warning', okLabel: 'Go', cancelLabel: 'Stop' }), 'Dialog', 'askDialog', { message: '12', title: 'T', type: 'warning', buttonLabels: ['Go', 'Stop'] }],
    ['confirm with defaults', () => confirm('Sure?', { type: 'error' }), 'Dialog', 'confirmDialog', { message: 'Sure?', title: undefined, type: 'error', buttonLabels: ['Ok', 'Cancel'] }],
    ['message without a label', () => message('Hi', 'T'), 'Dialog', 'messageDialog', { message: 'Hi', title: 'T', type: undefined }],
    ['message with a label', () => message('Hi', { okLabel: 'Fine' }), 'Dialog', 'messageDialog', { message: 'Hi', title: undefined, type: undefined, buttonLabel: 'Fine' }],
  ]
  for (const [label, call, module, cmd, args] of cases) {
    test(label, async () => {
      bridge = installFakeBridge(() => true)
      await call()
      assert.deepEqual(bridge.calls, [{ module, cmd, args }])
    })
  }

  test('a message without okLabel sends no buttonLabel at all', async () => {
    bridge = installFakeBridge(() => true)
    await message('Hi')
    assert.equal('buttonLabel' in bridge.calls[0].args, false)
  })

  test('dialogs resolve to the host answer, file calls reject with its error text', async () => {
    bridge = installFakeBridge((module) => (module === 'Dialog' ? false : Promise.reject('path: a: denied')))
    assert.equal(await ask('Sure?'), false)
    await assert.rejects(fs.removeFile('a'), (error) => error === 'path: a: denied')
  })

  test('readFile resolves to bytes', async () => {
    bridge = installFakeBridge(() => [1, 2, 3])
    assert.deepEqual(await fs.readFile('a'), new Uint8Array([1, 2, 3]))
  })
})

test('the base directories and the separator', () => {
  assert.equal(fs.BaseDirectory.Resource, 17)
  assert.equal(fs.BaseDirectory.AppCache, 24)
  assert.equal(Object.keys(fs.BaseDirectory).length, 25)
  assert.deepEqual(new Set(Object.values(fs.BaseDirectory)).size, 25)
  assert.equal(path.sep, '\\')
})

test('the page-global API offers every module function', () => {
  for (const name of ['call', 'register', 'execute', 'stdinWrite', 'killChild', 'open',
    'exists', 'readDir', 'removeFile', 'removeDir', 'writeFile', 'writeTextFile', 'readTextFile',
    'readFile', 'createDir', 'copyFile', 'renameFile', 'BaseDirectory', 'sep', 'resolvePath',
    'appCacheDir', 'resolve', 'normalize', 'join', 'dirname', 'extname', 'basename', 'isAbsolute',
    'ask', 'message', 'confirm']) {
    assert.ok(name in api, name)
  }
  assert.equal(api.dialog.ask, ask)
  assert.equal(api.shell.execute, execute)
})
