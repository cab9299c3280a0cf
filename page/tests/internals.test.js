import { test } from 'node:test'
import assert from 'node:assert/strict'
import { createBridge } from '../bridge/internals.js'

function bridge(reply) {
  const sent = [], warnings = []
  const internals = createBridge(async (text) => { sent.push(JSON.parse(text)); return reply(sent.at(-1)) }, { warn: (line) => warnings.push(line) })
  return { internals, sent, warnings }
}

test('a call carries its module, command, arguments and two callback handles', async () => {
  const { internals, sent } = bridge(() => JSON.stringify({ ok: true, value: true }))
  assert.equal(await internals.call('Fs', 'exists', { path: 'C:\\Users' }), true)
  const [message] = sent
  assert.deepEqual({ ...message, callback: 0, error: 0 }, { module: 'Fs', cmd: 'exists', path: 'C:\\Users', callback: 0, error: 0 })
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

test('failures reject with the host\'s text, also when the channel itself fails', async () => {
  const { internals } = bridge(() => JSON.stringify({ ok: false, error: 'command quit not found' }))
  await assert.rejects(internals.call(null, 'quit'), (e) => e === 'command quit not found')
  const broken = createBridge(async () => { throw new Error('channel closed') })
  await assert.rejects(broken.call(null, 'x'), (e) => e === 'Error: channel closed')
})

test('an answer runs once; a later answer for the same call finds no callback and only warns', async () => {
  let message
  const { internals, warnings } = bridge((m) => { message = m; return null })  // the host answers later
  const answer = internals.call('Dialog', 'askDialog', { message: 'Sure?' })
  await Promise.resolve()
  internals.run(message.callback, true)
  assert.equal(await answer, true)
  internals.run(message.error, 'too late')
  internals.run(message.callback, false)
  assert.deepEqual(warnings, [
    `callback ${message.error} does not exist in this page; dropped`,
    `callback ${message.callback} does not exist in this page; dropped`,
  ])
})

test('a reusable callback runs for every event until the page drops it', () => {
  const { internals } = bridge(() => null)
  const events = []
  const id = internals.register((event) => events.push(event))
  internals.run(id, 'a')
  internals.run(id, 'b')
  assert.deepEqual(events, ['a', 'b'])
})
