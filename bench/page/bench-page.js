// A page for the host's benchmarks: the real bridge and services, no screen.
// It reports its first paint, then one console line per measure:
//   round trips per second    sequential, awaited get_executable_name calls
//   round trips per second past the bridge   the same messages posted without the page's bridge
//   round trips per second past the bridge naming a document   the same, carrying a document token
//   round trips per second past the bridge, one promise step   the same, each reply passed through one then()
//   round trips per second past the bridge, the reply parsed   the same, each reply's JSON text parsed in that
//                             step, as the page's channel does
//   bridge script us per call   the page's bridge alone, over a channel that answers at once
//   cpu phase <way> start|end <calls>   three ways (the bridge, past it naming a document, and that with
//                             one promise step) each run alone for 3 s, twice, so that the runner can
//                             read the processor time that the host and its web process spend per call
//   readDir ms                one listing of the 20,000-file folder
//   files per second          the cleaner's pattern: readDir, then removeFile each, awaited
//   large Temp files per second   the cleaner's whole cleaning of the profiles, one of whose Temp holds
//                             20,000 files (the wait after each profile's report left out, its length given)
//   lines per second          a child writing 200,000 lines, each delivered as an event
//   execute ms                one execute of a program that ends at once, averaged
//   execute answer ms         of that, the part until the call's answer (the process id)
// The ways of a round trip run in interleaved rounds, each round in another
// order, and each rate is the median of its rounds, so that a change of the
// machine's pace in the run touches them all alike. A round is long enough
// (600 calls) that the page's clock, which counts whole milliseconds, blurs
// a rate by less than one per cent.
import { call, register } from '../../page/bridge/core.js'
import { readDir, removeFile } from '../../page/bridge/fs.js'
import { execute } from '../../page/bridge/shell.js'
import { createBridge } from '../../page/bridge/internals.js'
import { cleanUserProfiles, services } from '../../page/engine/cleaner.js'

const rounds = 15
const callsPerRound = 600
const manyFiles = 'C:\\Users\\bench\\AppData\\Local\\Temp'
const largeTemp = 'C:\\Users\\large\\AppData\\Local\\Temp'
const executes = 200

requestAnimationFrame(async () => {
  await call(null, 'get_executable_name')
  console.log('painted')

  const channel = window.webkit.messageHandlers.tarnwick
  // A token of no document: the host keeps a link for it all the same.
  const token = 'b'.repeat(32)
  let handle = 1e6
  const naming = () => {
    handle += 2
    return JSON.stringify({ cmd: 'get_executable_name', callback: handle, error: handle + 1, document: token })
  }
  const ways = [
    ['', () => call(null, 'get_executable_name')],
    [' past the bridge', () => {
      handle += 2
      return channel.postMessage(JSON.stringify({ cmd: 'get_executable_name', callback: handle, error: handle + 1 }))
    }],
    [' past the bridge naming a document', () => channel.postMessage(naming())],
    // The bridge's share, step by step: what runs after WebKit's reply runs
    // cold, and each step costs more there than in a loop of its own.
    [' past the bridge, one promise step', () => channel.postMessage(naming()).then((reply) => reply)],
    [' past the bridge, the reply parsed', () => channel.postMessage(naming()).then(JSON.parse)],
  ]
  // The page's own share of a call: the bridge over a channel that answers
  // at once, against an awaited promise that is already resolved.
  const reply = JSON.stringify('C:\\Tarnwick\\tarnwick.exe')
  const instant = createBridge(() => Promise.resolve(reply).then(JSON.parse), console, 'x', true)
  const [script, promise] = await interleaved(
    [() => instant.call(null, 'get_executable_name'), () => Promise.resolve(reply)], 20, 5000)
  console.log(`bridge script us per call ${1e6 / script - 1e6 / promise}`)
  const rates = await interleaved(ways.map(([, send]) => send), rounds, callsPerRound)
  ways.forEach(([name], way) => console.log(`round trips per second${name} ${rates[way]}`))

  // Where a round trip's time goes: the processor time of both processes,
  // which the runner reads as each phase starts and ends.
  const phases = [['bridge', ways[0][1]], ['named', ways[2][1]], ['step', ways[3][1]]]
  for (let repeat = 0; repeat < 2; repeat++) {
    for (const [name, send] of phases) {
      await new Promise((resolve) => setTimeout(resolve, 300))
      console.log(`cpu phase ${name} start`)
      const started = performance.now()
      let calls = 0
      for (; performance.now() - started < 3000; calls++) await send()
      console.log(`cpu phase ${name} end ${calls}`)
    }
  }

  let started = performance.now()
  const entries = await readDir(manyFiles)
  console.log(`readDir ms ${performance.now() - started} for ${entries.length} entries`)

  started = performance.now()
  const listed = await readDir(manyFiles)
  for (const entry of listed) await removeFile(entry.path)
  console.log('files per second ' + listed.length / seconds(started))

  // The whole cleaning of the profiles; the one emptied above costs only its
  // folders' existence tests.
  let waited = 0
  services.delay = async (milliseconds = 1000) => { waited += milliseconds }
  const before = (await readDir(largeTemp)).length
  started = performance.now()
  await cleanUserProfiles(() => {})
  const cleaning = seconds(started)
  const cleaned = before - (await readDir(largeTemp)).length
  console.log(`large Temp files per second ${cleaned / cleaning} for ${cleaned} files, waits left out ms ${waited}`)

  started = performance.now()
  const result = await execute('tasklist')
  const lines = result.stdout.split('\n').length
  console.log(`lines per second ${lines / seconds(started)} for ${lines} lines`)

  started = performance.now()
  for (let i = 0; i < executes; i++) await execute('cleaner')
  console.log('execute ms ' + (performance.now() - started) / executes)

  let answered = 0
  for (let i = 0; i < executes; i++) answered += await timedAnswer()
  console.log('execute answer ms ' + answered / executes)
})

// One execute through the bare call: the time until its answer, once the run
// has also ended.
function timedAnswer() {
  return new Promise((resolve, reject) => {
    let answerMs = null
    let ended = false
    const settle = () => { if (answerMs !== null && ended) resolve(answerMs) }
    const onEventFn = register((message) => {
      if (message?.event === 'Terminated') { ended = true; settle() }
    })
    const started = performance.now()
    call('Shell', 'execute', { program: 'cleaner', args: [], options: {}, onEventFn }).then(() => {
      answerMs = performance.now() - started
      settle()
    }, reject)
  })
}

// Runs each way `rounds` times `calls` times, awaited, the ways taking turns
// and each round in another order, and answers each way's median rate per
// second over its rounds: a round slowed by the rest of the machine weighs
// no more than any other.
async function interleaved(ways, rounds, calls) {
  const rates = ways.map(() => [])
  for (let round = 0; round < rounds; round++) {
    for (let turn = 0; turn < ways.length; turn++) {
      const way = (round + turn) % ways.length
      const send = ways[way]
      const started = performance.now()
      for (let i = 0; i < calls; i++) await send()
      rates[way].push(calls / seconds(started))
    }
  }
  return rates.map((values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)])
}

function seconds(since) {
  return (performance.now() - since) / 1000
}
