// Runs the end-to-end tests one file at a time, as `node --test
// --test-concurrency=1` does, with the same report, and says which cases
// are still running when the time given to the run is up: CTest would
// otherwise end the run at its limit without a word about where it stood.
// The run is then stopped and fails.
//   node run.mjs <seconds> <folder>
import { run } from 'node:test'
import { spec } from 'node:test/reporters'
import { readdirSync, readFileSync } from 'node:fs'
import { resolve } from 'node:path'

const [seconds, folder] = process.argv.slice(2)
const files = readdirSync(folder).filter((name) => name.endsWith('.test.mjs')).sort().map((name) => resolve(folder, name))
const stop = new AbortController()
const stream = run({ files, concurrency: 1, signal: stop.signal })

// What has begun and not yet ended, each case under its file and suites.
const running = new Map()
const pathOf = new Map()  // per file: the names of the open suites, by depth
const key = (event) => `${event.file}\n${event.nesting}\n${event.name}`
stream.on('test:dequeue', (event) => {
  // The file itself is a test too, at the same depth as its own cases; the
  // run says when a file fails, not when it passes, but files run one at a
  // time: the file before has ended once the next begins.
  if (event.name === event.file) {
    for (const begun of running.keys()) if (!begun.startsWith(event.file + '\n')) running.delete(begun)
    return running.set(key(event), event.file)
  }
  const path = pathOf.get(event.file) ?? []
  path.length = event.nesting
  path.push(event.name)
  pathOf.set(event.file, path)
  running.set(key(event), `${event.file} › ${path.join(' › ')}`)
})
for (const type of ['test:pass', 'test:fail']) {
  stream.on(type, (event) => {
    running.delete(key(event))
    if (type === 'test:fail') process.exitCode = 1
  })
}
stream.compose(new spec()).pipe(process.stdout)

/** The ids of every process below this one: the test files' and what they started. */
function descendants() {
  const children = new Map()
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue
    let stat
    try {
      stat = readFileSync(`/proc/${entry}/stat`, 'utf8')
    } catch {
      continue  // ended meanwhile
    }
    const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1])
    children.set(parent, [...(children.get(parent) ?? []), Number(entry)])
  }
  const found = []
  for (let next = [process.pid]; next.length > 0;) next = next.flatMap((pid) => children.get(pid) ?? []).filter((pid) => found.push(pid))
  return found
}

setTimeout(() => {
  // What still runs is named from what the run has said; the processes go
  // first, as a test file ended by the abort would leave its host and display
  // behind.
  const paths = [...running.values()]
  for (const pid of descendants()) {
    try {
      process.kill(pid, 'SIGKILL')
    } catch {}  // ended meanwhile
  }
  console.log(`\nthe run is not over after ${seconds} s; still running:`)
  // The innermost: a file or suite is running as long as a case inside it is.
  for (const path of paths) if (!paths.some((other) => other.startsWith(path + ' › '))) console.log(`  ${path}`)
  process.exitCode = 1
  stop.abort()
  setTimeout(() => process.exit(1), 10000).unref()
}, Number(seconds) * 1000).unref()
