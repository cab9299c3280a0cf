// What each piece of the host's web view set-up costs: the bare baselines
// alone, with each host part (bench/host_parts.h) added by itself, with all
// of them, and the host, alternating in rounds so that drift on the machine
// falls on all alike. Prints the median of each and its ratio to the bare
// program: the start until the page is ready, and the round trip rate.
//   node bench/parts.mjs <build folder> [rounds]
import { join } from 'node:path'
import { HostSession, openDisplay } from '../tests/e2e/session.mjs'

const [build, roundsText = '5'] = process.argv.slice(2)
const rounds = Number(roundsText)
const program = (name) => join(build, 'bench', name)
const parts = ['sandbox', 'data', 'security', 'script']
const ready = /CONSOLE LOG page ready: /

const measures = [
  {
    title: 'start until the page is ready (ms)',
    unit: (ms) => `${ms.toFixed(0)} ms`,
    variants: [
      ['page files bare', program('bare_page_files'), []],
      ...parts.map((part) => [`+ ${part}`, program('bare_page_files'), [part]]),
      ['+ all four', program('bare_page_files'), [parts.join(',')]],
      ['host', program('tarnwick_bench_marked'), []],
    ],
    take: async (session) => ({ value: (await session.waitForLine(ready, 120000)).at }),
  },
  {
    title: 'round trips per second',
    unit: (rate) => `${rate.toFixed(0)} /s, ${(1e6 / rate).toFixed(1)} us`,
    variants: [
      ['bare echo', program('bare_webview'), ['15', '0']],
      ['+ scheme', program('bare_webview'), ['15', '0', 'scheme']],
      ...parts.map((part) => [`+ ${part}`, program('bare_webview'), ['15', '0', part === 'security' ? 'scheme,security' : part]]),
      ['+ all', program('bare_webview'), ['15', '0', ['scheme', ...parts].join(',')]],
      ['+ one promise step per reply', program('bare_webview'), ['15', '0', 'step']],
      ['host', program('tarnwick_bench_host'), []],
    ],
    // The host's page also posts the same messages bare, past its bridge.
    take: async (session, name) => {
      const value = Number((await session.waitForLine(/round trips per second ([\d.]+)/, 120000))[1])
      if (name !== 'host') return { value }
      const raw = Number((await session.waitForLine(/round trips per second past the bridge ([\d.]+)/, 120000))[1])
      return { value, extra: ['host, messages without the page bridge', raw] }
    },
  },
]

const screen = await openDisplay()
try {
  for (const measure of measures) {
    measure.samples = new Map()
    for (let round = 0; round < rounds; round++) {
      for (const [name, executable, args] of measure.variants) {
        const session = await HostSession.start({ executable, args, display: screen.display })
        try {
          const { value, extra } = await measure.take(session, name)
          for (const [key, sample] of [[name, value], ...(extra ? [extra] : [])]) {
            if (!measure.samples.has(key)) measure.samples.set(key, [])
            measure.samples.get(key).push(sample)
          }
        } finally {
          session.kill()
          await session.exited
        }
      }
    }
  }
} finally {
  await screen.close()
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]
for (const measure of measures) {
  console.log(`${measure.title}, medians of ${rounds}; ratio to the bare program`)
  const base = median([...measure.samples.values()][0])
  for (const [name, values] of measure.samples) {
    const value = median(values)
    console.log(`  ${name.padEnd(40)} ${measure.unit(value).padStart(20)}  ${(value / base).toFixed(3)}×`)
  }
}
