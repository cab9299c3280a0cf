import { describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { openChannel } from '../bridge/channel.js'
import { createBridge } from '../bridge/internals.js'

const token = '0123456789abcdef'.repeat(2)

// A stand-in for WebView2's `chrome.webview`: records what the page posts and
// delivers the host's messages to the listeners.
function fakeWebView2() {
  const posted = [], listeners = []
  return {
    posted,
    hostSends: (data) => listeners.forEach((listener) => listener({ data })),
    webview: {
      postMessage: (text) => posted.push(text),
      addEventListener: (type, listener) => { if (type === 'message') listeners.push(listener) },
    },
  }
}

function fakeWebKitHandler(reply) {
  const posted = []
  return { posted, handler: { postMessage: async (text) => { posted.push(text); return reply } } }
}

describe('the bridge picks the channel that the web view offers', () => {
  test('no channel outside the host', () => {
    for (const scope of [{}, { chrome: {} }, { webkit: { messageHandlers: {} } }])
      assert.equal(openChannel(scope), null)
  })

  test('WebView2: calls go through chrome.webview, answers and events come back as messages', async () => {
    const fake = fakeWebView2()
    const channel = openChannel({ chrome: { webview: fake.webview } })
    assert.equal(channel.kind, 'webview2')
    assert.equal(channel.answersInReply, false)
    const warnings = []
    const bridge = createBridge(channel.post, { warn: (line) => warnings.push(line) }, token, channel.answersInReply)
    channel.listen(bridge, { warn: (line) => warnings.push(line) })

    const events = []
    const onEvent = bridge.register((payload) => events.push(payload))
    const answer = bridge.call('Fs', 'exists', { path: 'C:\\Users' })
    const sent = JSON.parse(fake.posted[0])
    assert.deepEqual({ module: sent.module, cmd: sent.cmd, path: sent.path, document: sent.document },
      { module: 'Fs', cmd: 'exists', path: 'C:\\Users', document: token })

    fake.hostSends({ document: token, callback: onEvent, payload: { event: 'Stdout', payload: 'line' } })
    fake.hostSends({ warning: 'answer for call 7 arrived after the page was replaced; dropped' })
    fake.hostSends({ document: token, call: sent.callback, ok: true, value: true })
    assert.equal(await answer, true)
    assert.deepEqual(events, [{ event: 'Stdout', payload: 'line' }])
    assert.deepEqual(warnings, ['answer for call 7 arrived after the page was replaced; dropped'])
  })

  test('WebView2: a failure answer rejects the call with the host text', async () => {
    const fake = fakeWebView2()
    const channel = openChannel({ chrome: { webview: fake.webview } })
    const bridge = createBridge(channel.post, { warn() {} }, token, channel.answersInReply)
    channel.listen(bridge, { warn() {} })
    const answer = bridge.call(null, 'nothing')
    fake.hostSends({ document: token, call: JSON.parse(fake.posted[0]).callback, ok: false, error: 'command nothing not found' })
    await assert.rejects(answer, (text) => text === 'command nothing not found')
  })

  test('WebView2: messages for another document reach no call and no callback', async () => {
    const fake = fakeWebView2()
    const channel = openChannel({ chrome: { webview: fake.webview } })
    const warnings = []
    const bridge = createBridge(channel.post, { warn: (line) => warnings.push(line) }, token, channel.answersInReply)
    channel.listen(bridge)
    const events = []
    const onEvent = bridge.register((payload) => events.push(payload))
    let settled = false
    const answer = bridge.call(null, 'get_executable_name').finally(() => { settled = true })
    const { callback } = JSON.parse(fake.posted[0])
    const replaced = 'f'.repeat(32)
    fake.hostSends({ document: replaced, callback: onEvent, payload: { event: 'Terminated', payload: { code: 0 } } })
    fake.hostSends({ document: replaced, call: callback, ok: true, value: 'stale' })
    await new Promise((resolve) => setImmediate(resolve))
    assert.deepEqual(events, [])
    assert.equal(settled, false)
    assert.deepEqual(warnings, [
      `event for callback ${onEvent} arrived after the page was replaced; dropped`,
      `answer for call ${callback} arrived after the page was replaced; dropped`,
    ])
    fake.hostSends({ document: token, call: callback, ok: true, value: 'own' })
    assert.equal(await answer, 'own')
  })

  test('WebKit: the script message handler carries calls, its reply is the answer', async () => {
    // The reply is the value's JSON text; the host's failure rejects with an
    // Error whose message is its text, as WebKit's reply does.
    const replies = [
      () => JSON.stringify('C:\\Tarnwick\\tarnwick.exe'),
      () => JSON.stringify([{ name: 'a.tmp', children: null }]),
      () => { throw new Error('path not allowed on the configured scope: C:\\Windows') },
      () => { throw 'a text' },
    ]
    const posted = []
    const handler = { postMessage: async (text) => { posted.push(text); return replies.shift()() } }
    const channel = openChannel({ webkit: { messageHandlers: { tarnwick: handler } } })
    assert.equal(channel.kind, 'webkit')
    assert.equal(channel.answersInReply, true)
    const bridge = createBridge(channel.post, console, token, channel.answersInReply)
    channel.listen(bridge)
    assert.equal(await bridge.call(null, 'get_executable_name'), 'C:\\Tarnwick\\tarnwick.exe')
    assert.equal(JSON.parse(posted[0]).cmd, 'get_executable_name')
    assert.deepEqual(await bridge.call('Fs', 'readDir', { path: 'C:\\Temp' }), [{ name: 'a.tmp', children: null }])
    await assert.rejects(bridge.call('Fs', 'readDir', { path: 'C:\\Windows' }),
      (text) => text === 'path not allowed on the configured scope: C:\\Windows')
    await assert.rejects(bridge.call('Fs', 'exists', {}), (text) => text === 'a text')
  })

  test('WebView2 is preferred when a page somehow sees both', () => {
    const channel = openChannel({ chrome: { webview: fakeWebView2().webview },
      webkit: { messageHandlers: { tarnwick: fakeWebKitHandler(null).handler } } })
    assert.equal(channel.kind, 'webview2')
  })
})
