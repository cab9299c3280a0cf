import { test, describe } from 'node:test'
import assert from 'node:assert/strict'
import { TuneUpEngine } from '../engine/tune-up-engine.js'
import { render, line } from '../engine/log.js'
import { captureLog } from './fakes.js'

/** An empty runner with N recording operations; operation `failAt` fails. */
function runnerWith(count, { failAt = 0, reason = new Error('boom') } = {}) {
  const logLines = []
  const engine = new TuneUpEngine({ catalogue: null, log: (...parts) => logLines.push(line(parts)), execute: async () => ({}) })
  const ran = []
  for (let n = 1; n <= count; n++) {
    engine.addOperation(`op ${n}`, async () => {
      ran.push(n)
      if (n === failAt) throw reason
    })
  }
  return { engine, ran, logLines }
}

function recordReports(engine) {
  const events = []
  engine.setStatusHandler((text) => events.push(['status', text]))
  engine.setProgressHandler((percent) => events.push(['progress', percent]))
  return events
}

describe('start', () => {
  test('reports the status before and the progress after each operation', async () => {
    const { engine, ran, logLines } = runnerWith(3)
    const events = recordReports(engine)
    await engine.start()
    assert.deepEqual(ran, [1, 2, 3])
    assert.deepEqual(events, [
      ['status', '(1/3) op 1'], ['progress', (1 / 3) * 100],
      ['status', '(2/3) op 2'], ['progress', (2 / 3) * 100],
      ['status', '(3/3) op 3'], ['progress', 100],
    ])
    assert.deepEqual(logLines, [`Progress ${(1 / 3) * 100}`, `Progress ${(2 / 3) * 100}`, 'Progress 100'])
  })

  test('the status names the running operation before it completes', async () => {
    const { engine } = runnerWith(0)
    let seen
    engine.setStatusHandler((text) => { seen = text })
    engine.addOperation('only', async () => assert.equal(seen, '(1/1) only'))
    await engine.start()
  })

  test('with 23 operations the percentages are unrounded and end at exactly 100', async () => {
    const { engine } = runnerWith(23)
    const percentages = []
    engine.setProgressHandler((p) => percentages.push(p))
    await engine.start()
    // (n / 23) * 100 and n * 100 / 23 differ in the last bit at n = 7, 14 and 17.
    assert.deepEqual(percentages, Array.from({ length: 23 }, (_, i) => ((i + 1) / 23) * 100))
    for (const n of [7, 14, 17]) assert.notEqual(percentages[n - 1], (n * 100) / 23)
    assert.equal(percentages[22], 100)
  })

  for (const failAt of [1, 2, 5]) {
    test(`a failure of operation ${failAt} ends the run with its reason`, async () => {
      const reason = 'program not allowed on the configured shell scope: powershell'
      const { engine, ran } = runnerWith(5, { failAt, reason })
      const events = recordReports(engine)
      await assert.rejects(engine.start(), (error) => error === reason)
      assert.deepEqual(ran, Array.from({ length: failAt }, (_, i) => i + 1))
      assert.equal(events.filter(([kind]) => kind === 'status').length, failAt)
      assert.equal(events.filter(([kind]) => kind === 'progress').length, failAt - 1)
      assert.deepEqual(events.at(-1), ['status', `(${failAt}/5) op ${failAt}`])
    })
  }

  test('reporters replaced between operations receive every later report', async () => {
    const { engine } = runnerWith(0)
    const first = []
    const second = []
    engine.setStatusHandler((t) => first.push(t))
    engine.setProgressHandler((p) => first.push(p))
    engine.addOperation('a', async () => {})
    engine.addOperation('b', async () => {
      engine.setStatusHandler((t) => second.push(t))
      engine.setProgressHandler((p) => second.push(p))
    })
    engine.addOperation('c', async () => {})
    await engine.start()
    // The percentage divides first, then multiplies: (1 / 3) * 100 is not 100 / 3.
    assert.deepEqual(first, ['(1/3) a', (1 / 3) * 100, '(2/3) b'])
    assert.deepEqual(second, [(2 / 3) * 100, '(3/3) c', 100])
  })

  test('without installed reporters a run still proceeds and logs its progress', async () => {
    const { engine, ran, logLines } = runnerWith(2)
    await engine.start()
    assert.deepEqual(ran, [1, 2])
    assert.deepEqual(logLines, ['Progress 50', 'Progress 100'])
  })

  test('a second start runs the whole list again', async () => {
    const { engine, ran } = runnerWith(2)
    await engine.start()
    await engine.start()
    assert.deepEqual(ran, [1, 2, 1, 2])
  })

  test('duplicate names are separate operations', async () => {
    const { engine } = runnerWith(0)
    const statuses = []
    engine.setStatusHandler((t) => statuses.push(t))
    engine.addOperation('same', async () => {})
    engine.addOperation('same', async () => {})
    await engine.start()
    assert.deepEqual(statuses, ['(1/2) same', '(2/2) same'])
  })
})

describe('executePowershellCommand', () => {
  test('runs powershell with -Command and the text, and logs the result as one line', async () => {
    const calls = []
    const result = { code: 1, signal: null, stdout: 'a\r\nb', stderr: 'Access denied' }
    const capture = captureLog()
    try {
      const engine = new TuneUpEngine({
        catalogue: null,
        execute: async (...args) => { calls.push(args); return result },
      })
      await engine.executePowershellCommand('reg import "C:\\x y\\x.reg"')
    } finally {
      capture.restore()
    }
    assert.deepEqual(calls, [['powershell', ['-Command', 'reg import "C:\\x y\\x.reg"']]])
    assert.deepEqual(capture.lines, [['log', JSON.stringify(result)]])
    assert.deepEqual(JSON.parse(capture.lines[0][1]), result)
  })

  test('a failed call fails the command and logs nothing', async () => {
    const capture = captureLog()
    try {
      const engine = new TuneUpEngine({ catalogue: null, execute: async () => { throw 'incomplete utf-8 byte sequence from index 4' } })
      await assert.rejects(engine.executePowershellCommand('x'), (e) => e === 'incomplete utf-8 byte sequence from index 4')
    } finally {
      capture.restore()
    }
    assert.deepEqual(capture.lines, [])
  })
})

test('getInstance makes one runner with the catalogue registered once', () => {
  const first = TuneUpEngine.getInstance()
  const second = TuneUpEngine.getInstance()
  assert.equal(first, second)
  assert.equal(first.operations.length, 23)
})

test('console records are single lines', () => {
  assert.equal(render('plain'), 'plain')
  assert.equal(render(new TypeError('bad')), 'TypeError: bad')
  assert.equal(render({ stdout: 'a\nb' }), '{"stdout":"a\\nb"}')
  assert.equal(render(undefined), 'undefined')
  const circular = {}
  circular.self = circular
  assert.equal(render(circular), '[object Object]')
})
