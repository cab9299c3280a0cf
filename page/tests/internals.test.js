import { describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { createBridge, drawDocumentToken } from '../bridge/internals.js'

const token = 'a'.repeat(32)

// The cases hold over both kinds of channel: one whose host answers by a
// later message naming the document (WebView2's), and one whose reply is the
// answer (WebKit's: the promise resolves with the value, rejects with the
// error text).
const channelKinds = [['answers by message', false], ['answers in reply', true]]

const settle = () => new Promise((resolve) => setImmediate(resolve))

for (const [kind, answersInReply] of channelKinds) describe(`over a channel that ${kind}`, () => {
  // `host` sees each message and gives its answer, `{ ok, value }` or
  // `{ ok, error }`, or nothing to leave the call outstanding.
  function bridge(host) {
    const sent = [], warnings = []
    const post = async (text) => {
      const message = JSON.parse(text)
      sent.push(message)
      const answer = host(message)
      if (!answer) return answersInReply ? new Promise(() => {}) : null
      if (!answersInReply) {
        setImmediate(() => internals.answer(message.callback, { document: token, ...answer }))
        return null
      }
      if (answer.ok) return answer.value
      throw answer.error
    }
    const internals = createBridge(post, { warn: (line) => warnings.push(line) }, token, answersInReply)
    return { internals, sent, warnings }
  }

  test('a call carries its module, command, arguments, two callback handles and the document\'s token', async () => {
    const { internals, sent } = bridge(() => ({ ok: true, value: true }))
    assert.equal(await internals.call('Fs', 'exists', { path: 'C:\\Users' }), true)
    const [message] = sent
    assert.deepEqual({ ...message, callback: 0, error: 0 }, { module: 'Fs', cmd: 'exists', path: 'C:\\Users', callback: 0, error: 0, document: token })
    assert.ok(Number.isSafeInteger(message.callback) && Number.isSafeInteger(message.error) && message.callback !== message.error)
    await internals.call(null, 'get_executable_name')
    assert.equal('module' in sent[1], false)
  })

  test('handles are unique within a document, whatever calls and callbacks are outstanding', async () => {
    const { internals, sent } = bridge(() => null)
    internals.call('Dialog', 'askDialog', {})
    const events = internals.register(() => {})
    internals.call('Fs', 'exists', {})
    await Promise.resolve()
    const handles = [...sent.flatMap((message) => [message.callback, message.error]), events]
    assert.equal(new Set(handles).size, handles.length)
  })

  test('failures reject with the host\'s text', async () => {
    const { internals } = bridge(() => ({ ok: false, error: 'command quit not found' }))
    await assert.rejects(internals.call(null, 'quit'), (e) => e === 'command quit not found')
  })

  test('a reusable callback runs for every event until the page drops it', () => {
    const { internals } = bridge(() => null)
    const events = []
    const id = internals.register((event) => events.push(event))
    internals.run(id, 'a', token)
    internals.run(id, 'b', token)
    assert.deepEqual(events, ['a', 'b'])
  })

  test('a later message for a call already answered finds no callback and only warns', async () => {
    const { internals, sent, warnings } = bridge(() => ({ ok: true, value: true }))
    assert.equal(await internals.call('Dialog', 'askDialog', { message: 'Sure?' }), true)
    await settle()
    internals.answer(sent[0].callback, { document: token, ok: false, error: 'too late' })
    internals.run(sent[0].callback, false, token)
    assert.deepEqual(warnings, [
      `callback ${sent[0].callback} does not exist in this page; dropped`,
      `callback ${sent[0].callback} does not exist in this page; dropped`,
    ])
  })

  // This document's first call and first callback have the same handles as
  // the replaced document's had: only the token tells them apart.
  const foreign = [
    ['a replaced document\'s token', 'b'.repeat(32)],
    ['no token', undefined],
    ['a token of another type', 0],
    ['the token\'s prefix', token.slice(0, 31)],
  ]
  for (const [label, from] of foreign) {
    test(`an event naming ${label} is dropped with a warning`, () => {
      const { internals, warnings } = bridge(() => null)
      const events = []
      const id = internals.register((event) => events.push(event))
      internals.run(id, { event: 'Stdout', payload: 'stale' }, from)
      assert.deepEqual(events, [])
      assert.deepEqual(warnings, [`event for callback ${id} arrived after the page was replaced; dropped`])
      internals.run(id, { event: 'Stdout', payload: 'own' }, token)
      assert.deepEqual(events, [{ event: 'Stdout', payload: 'own' }])
    })
  }

  if (!answersInReply) {
    test('a channel that fails rejects the call with the failure\'s text', async () => {
      const broken = createBridge(async () => { throw new Error('channel closed') }, console, token)
      await assert.rejects(broken.call(null, 'x'), (e) => e === 'Error: channel closed')
    })

    for (const [label, from] of foreign) {
      test(`an answer naming ${label} is dropped with a warning, and the call still takes its own`, async () => {
        const { internals, sent, warnings } = bridge(() => null)
        let settled = false
        const first = internals.call('Dialog', 'askDialog', {}).finally(() => { settled = true })
        const second = internals.call('Dialog', 'askDialog', {})
        await settle()
        internals.answer(sent[0].callback, { document: from, ok: true, value: 'stale' })
        internals.answer(sent[1].callback, { document: from, ok: false, error: 'stale' })
        await settle()
        assert.equal(settled, false)
        assert.deepEqual(warnings, [
          `answer for call ${sent[0].callback} arrived after the page was replaced; dropped`,
          `answer for call ${sent[1].callback} arrived after the page was replaced; dropped`,
        ])
        internals.answer(sent[0].callback, { document: token, ok: true, value: 'own' })
        internals.answer(sent[1].callback, { document: token, ok: false, error: 'own failure' })
        assert.equal(await first, 'own')
        await assert.rejects(second, (text) => text === 'own failure')
      })
    }
  }
})

test('each document draws its own token from the random source', () => {
  const words = [[1, 2, 3, 0xffffffff], [5, 6, 7, 8]]
  const random = { getRandomValues: (array) => { array.set(words.shift()); return array } }
  assert.equal(drawDocumentToken(random), '000000010000000200000003ffffffff')
  assert.equal(drawDocumentToken(random), '00000005000000060000000700000008')
  const drawn = drawDocumentToken()
  assert.match(drawn, /^[0-9a-f]{32}$/)
  assert.notEqual(drawDocumentToken(), drawn)
})
