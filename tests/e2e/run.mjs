// Runs the end-to-end tests one file at a time, as `node --test
// --test-concurrency=1` does, with the same report, and says which cases
// are still running when the time given to the run is up: CTest would
// otherwise end the run at its limit without a word about where it stood.
// The run is then stopped and fails.
//   node run.mjs <seconds> <folder>
import { run } from 'node:test'
import { spec } from 'node:test/reporters'
import { readdirSync } from 'node:fs'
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
  // The file itself is a test too, at the same depth as its own cases.
  if (event.name === event.file) return running.set(key(event), event.file)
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

setTimeout(() => {
  console.log(`\nthe run is not over after ${seconds} s; still running:`)
  const paths = [...running.values()]
  // The innermost: a file or suite is running as long as a case inside it is.
  for (const path of paths) if (!paths.some((other) => other.startsWith(path + ' › '))) console.log(`  ${path}`)
  process.exitCode = 1
  stop.abort()
  setTimeout(() => process.exit(1), 10000).unref()
}, Number(seconds) * 1000).unref()
