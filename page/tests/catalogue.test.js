import { test, describe, beforeEach, afterEach } from 'node:test'
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { TuneUpEngine } from '../engine/tune-up-engine.js'
import { services, registryWrites, registryWriteCommand, searchAddress } from '../engine/catalogue.js'
import { names as catalogueNames, commandsFor } from './catalogue-fixture.js'

const cacheFolder = 'C:\\Users\\ann\\AppData\\Local\\com.tarnwick.application\\'
const registryScript = readFileSync(new URL('../src/scripts/x.txt', import.meta.url), 'utf8')

const names = catalogueNames
const commands = commandsFor(cacheFolder)

// A runner with the real catalogue over fake services; `failing(command)`
// gives the host's failure text for a command call that fails.
let original
let world
beforeEach(() => {
  original = { ...services }
  world = makeWorld()
})
afterEach(() => Object.assign(services, original))

function makeWorld({ failing = () => null } = {}) {
  const record = { executed: [], written: [], logs: [], cleanerReporters: [], statuses: [], progress: [] }
  const w = {
    record,
    fetch: async () => ({ text: async () => registryScript }),
    failing,
    engine: null,
  }
  Object.assign(services, {
    fetch: (address) => { record.fetched = address; return w.fetch(address) },
    writeTextFile: async (...args) => { record.written.push(args) },
    appCacheDir: async () => cacheFolder,
    cleanTemporaryFiles: async (report) => { record.cleanerReporters.push(report) },
    log: (...parts) => record.logs.push(['log', ...parts]),
    logError: (...parts) => record.logs.push(['error', ...parts]),
  })
  w.engine = new TuneUpEngine({
    log: () => {},
    execute: async (program, args) => {
      record.executed.push([program, ...args])
      const failure = w.failing(args[1])
      if (failure) throw failure
      return { code: 0, signal: null, stdout: '', stderr: '' }
    },
  })
  w.engine.setStatusHandler((text) => record.statuses.push(text))
  w.engine.setProgressHandler((p) => record.progress.push(p))
  return w
}

describe('the catalogue', () => {
  test('registers the 23 operations in run order', () => {
    assert.deepEqual(world.engine.operations.map((op) => op.name), names)
  })

  test('a full run sends the 29 commands in order, each as powershell -Command', async () => {
    await world.engine.start()
    assert.deepEqual(world.record.executed, commands.map(([, text]) => ['powershell', '-Command', text]))
    assert.equal(world.record.statuses.length, 23)
    assert.equal(world.record.statuses[2], '(3/23) Cleaning temporary files...')
    assert.equal(world.record.statuses[22], '(23/23) Logging Out... To reset Windows UI Settings...')
    assert.equal(world.record.progress.at(-1), 100)
  })

  test('each command runs inside its own operation', async () => {
    const seen = []
    let position = 0
    world.engine.setStatusHandler((text) => { position = Number(/^\((\d+)\//.exec(text)[1]) })
    world.failing = (text) => { seen.push([position, text]); return null }
    await world.engine.start()
    assert.deepEqual(seen, commands)
  })
})

describe('the registry writes', () => {
  test('come from one table of 21 rows', () => {
    assert.equal(registryWrites.length, 21)
    const perOperation = {}
    for (const { operation } of registryWrites) perOperation[operation] = (perOperation[operation] ?? 0) + 1
    assert.deepEqual(perOperation, { 6: 1, 7: 1, 8: 1, 9: 4, 10: 1, 12: 2, 13: 1, 14: 1, 15: 1, 16: 1, 17: 1, 18: 2, 19: 1, 20: 1, 21: 2 })
  })

  const cases = [
    ['a number is written bare', { path: 'HKCU:\\A B', name: 'N', type: 'DWord', value: 65534 }, 'Set-ItemProperty -Path "HKCU:\\A B" -Name "N" -Type DWord -Value 65534'],
    ['a text stands in double quotes', { path: 'HKCU:\\K', name: '(Default)', type: 'String', value: 'x y' }, 'Set-ItemProperty -Path "HKCU:\\K" -Name "(Default)" -Type String -Value "x y"'],
    ['a number stays bare with the String type', { path: 'HKCU:\\K', name: 'MenuShowDelay', type: 'String', value: 0 }, 'Set-ItemProperty -Path "HKCU:\\K" -Name "MenuShowDelay" -Type String -Value 0'],
  ]
  for (const [label, row, expected] of cases) {
    test(label, () => assert.equal(registryWriteCommand(row), expected))
  }

  test('the search address is a setting of its own', () => {
    assert.equal(searchAddress, 'https://www.google.com/search?q=%s')
    assert.equal(registryWrites.find((w) => w.operation === 13).value, searchAddress)
  })
})

describe('the registry-script import', () => {
  // Runs operation 2 alone and tells what it did.
  async function runImport() {
    await world.engine.operations[1].func()
    return world.record
  }

  test('fetches the script, stores it as x.reg in the cache folder and imports it', async () => {
    const record = await runImport()
    assert.equal(record.fetched, '/src/scripts/x.txt')
    assert.deepEqual(record.written, [['x.reg', registryScript, { dir: 24 }]])
    assert.deepEqual(record.logs, [['log', 'Registry File Written'], ['log', commands[1][1]]])
    assert.deepEqual(record.executed, [['powershell', '-Command', commands[1][1]]])
  })

  const failures = [
    ['the request fails', () => { world.fetch = async () => { throw new TypeError('Failed to fetch') } }, { written: 0, executed: 0 }],
    ['the body cannot be read', () => { world.fetch = async () => ({ text: async () => { throw new Error('aborted') } }) }, { written: 0, executed: 0 }],
    ['writing x.reg fails', () => { services.writeTextFile = async () => { throw 'path not allowed on the configured scope: D:\\x.reg' } }, { written: 0, executed: 0 }],
    ['the cache folder cannot be resolved', () => { services.appCacheDir = async () => { throw 'unknown path' } }, { written: 1, executed: 0 }],
    ['the command call fails', () => { world.failing = (text) => (text.startsWith('reg import') ? 'program not found' : null) }, { written: 1, executed: 1 }],
  ]
  for (const [label, arrange, expected] of failures) {
    test(`when ${label}, the error is logged and the run goes on`, async () => {
      arrange()
      await world.engine.start()
      const { record } = world
      assert.equal(record.written.length, expected.written)
      const importRuns = record.executed.filter(([, , text]) => text.startsWith('reg import'))
      assert.equal(importRuns.length, expected.executed)
      assert.equal(record.logs.filter(([level]) => level === 'error').length, 1)
      assert.equal(record.statuses.length, 23)
      assert.equal(record.executed.length, 28 + expected.executed)
    })
  }
})

describe('a failing command call', () => {
  for (const [operation, firstCommand] of [[7, 'powercfg -h off'], [9, commands.find(([op]) => op === 9)[1]]]) {
    test(`stops operation ${operation} at its first command and ends the run`, async () => {
      world.failing = (text) => (text === firstCommand ? 'incomplete utf-8 byte sequence from index 0' : null)
      await assert.rejects(world.engine.start(), (e) => e === 'incomplete utf-8 byte sequence from index 0')
      const { record } = world
      assert.equal(record.executed.at(-1)[2], firstCommand)
      assert.deepEqual(record.executed.map(([, , text]) => text),
        commands.slice(0, commands.findIndex(([, text]) => text === firstCommand) + 1).map(([, text]) => text))
      assert.equal(record.statuses.length, operation)
      assert.equal(record.progress.length, operation - 1)
    })
  }
})

describe('the cleaning operation', () => {
  test('hands the cleaner the sub-status reporter held when it starts', async () => {
    const early = () => {}
    const current = () => {}
    const late = () => {}
    world.engine.setSubStatusHandler(early)
    world.engine.operations[0] = { name: 'first', func: async () => world.engine.setSubStatusHandler(current) }
    services.cleanTemporaryFiles = async (report) => {
      world.engine.setSubStatusHandler(late)
      world.record.cleanerReporters.push(report)
    }
    await world.engine.start()
    assert.deepEqual(world.record.cleanerReporters, [current])
  })

  test('a cleaner failure ends the run', async () => {
    services.cleanTemporaryFiles = async () => { throw 'path not allowed on the configured scope: C:\\Users' }
    await assert.rejects(world.engine.start())
    assert.equal(world.record.statuses.length, 3)
    assert.equal(world.record.executed.length, 2)
  })
})

describe('the registry script asset', () => {
  const lines = registryScript.split('\r\n')

  test('is a UTF-8-safe registry file with Windows line ends', () => {
    assert.equal(lines[0], 'Windows Registry Editor Version 5.00')
    assert.ok(/^[\x09\x0a\x0d\x20-\x7e]*$/.test(registryScript), 'plain ASCII')
    assert.ok(!/[^\r]\n/.test(registryScript), 'every line ends with CR LF')
  })

  test('touches only the current user and explains every value', () => {
    const keys = lines.filter((l) => l.startsWith('['))
    assert.ok(keys.length > 0)
    for (const key of keys) assert.match(key, /^\[HKEY_CURRENT_USER\\[^\]]+\]$/)
    lines.forEach((l, index) => {
      if (l.startsWith('"')) {
        assert.match(l, /^"[^"]+"=(dword:[0-9a-f]{8}|"[^"]*")$/, l)
        assert.match(lines[index - 1], /^; ./, `comment before ${l}`)
      } else {
        assert.ok(l === '' || l.startsWith(';') || l.startsWith('[') || index === 0, l)
      }
    })
  })
})
