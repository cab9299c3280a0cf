// A page for the host's benchmarks: the real bridge and services, no screen.
// It reports its first paint, then one console line per measure:
//   round trips per second    sequential, awaited get_executable_name calls
//   round trips per second past the bridge   the same messages posted without the page's bridge
//   readDir ms                one listing of the 20,000-file folder
//   files per second          the cleaner's pattern: readDir, then removeFile each, awaited
//   lines per second          a child writing 200,000 lines, each delivered as an event
//   execute ms                one execute of a program that ends at once, averaged
//   execute answer ms         of that, the part until the call's answer (the process id)
import { call, register } from '../../page/bridge/core.js'
import { readDir, removeFile } from '../../page/bridge/fs.js'
import { execute } from '../../page/bridge/shell.js'

const calls = 5000
const manyFiles = 'C:\\Users\\bench\\AppData\\Local\\Temp'
const executes = 200

requestAnimationFrame(async () => {
  await call(null, 'get_executable_name')
  console.log('painted')

  let started = performance.now()
  for (let i = 0; i < calls; i++) await call(null, 'get_executable_name')
  console.log('round trips per second ' + calls / seconds(started))

  const channel = window.webkit.messageHandlers.tarnwick
  started = performance.now()
  for (let i = 0; i < calls; i++) {
    await channel.postMessage(JSON.stringify({ cmd: 'get_executable_name', callback: 1e6 + 2 * i, error: 1e6 + 2 * i + 1 }))
  }
  console.log('round trips per second past the bridge ' + calls / seconds(started))

  started = performance.now()
  const entries = await readDir(manyFiles)
  console.log(`readDir ms ${performance.now() - started} for ${entries.length} entries`)

  started = performance.now()
  const listed = await readDir(manyFiles)
  for (const entry of listed) await removeFile(entry.path)
  console.log('files per second ' + listed.length / seconds(started))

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

function seconds(since) {
  return (performance.now() - since) / 1000
}
