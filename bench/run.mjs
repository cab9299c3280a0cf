// Runs the host's benchmarks against their baselines in one session and
// prints a table of min/median/max and the ratio of the medians.
//   node bench/run.mjs <build folder> [runs]
import { mkdir, writeFile } from 'node:fs/promises'
import { join } from 'node:path'
import { HostSession, openDisplay } from '../tests/e2e/session.mjs'

const [build, runsText = '5'] = process.argv.slice(2)
const runs = Number(runsText)
const programs = {
  host: join(build, 'host', 'tarnwick'),
  benchHost: join(build, 'bench', 'tarnwick_bench_host'),
  bare: join(build, 'bench', 'bare_webview'),
}

const screen = await openDisplay()
const rows = []
try {
  const start = { host: [], bare: [] }
  const roundTrips = { host: [], bare: [] }
  for (let run = 0; run < runs; run++) {
    start.host.push(await session(programs.host, /CONSOLE LOG executable: /, (match) => match.at))
    start.bare.push(await session(programs.bare, /CONSOLE LOG painted/, (match) => match.at))
    roundTrips.host.push(await session(programs.benchHost, /round trips per second ([\d.]+)/, (m) => Number(m[1])))
    roundTrips.bare.push(await session(programs.bare, /round trips per second ([\d.]+)/, (m) => Number(m[1])))
  }
  rows.push(row('start to first paint (ms)', start.host, start.bare, 'lower'))
  rows.push(row('bridge round trips per second', roundTrips.host, roundTrips.bare, 'higher'))
} finally {
  await screen.close()
}

const table = [
  `Tarnwick benchmarks, ${new Date().toISOString()}, ${runs} runs each (median ratio = host / baseline)`,
  ['measure', 'host min/median/max', 'baseline min/median/max', 'ratio', 'better'].join(' | '),
  ...rows,
].join('\n')
console.log(table)
await mkdir('out/bench', { recursive: true })
await writeFile(join('out/bench', `results-${Date.now()}.txt`), table + '\n')

async function session(executable, pattern, measure) {
  const host = await HostSession.start({ executable, display: screen.display })
  try {
    return measure(await host.waitForLine(pattern, 60000))
  } finally {
    host.kill()
    await host.exited
  }
}

function row(name, measured, baseline, better) {
  const stats = (values) => {
    const sorted = [...values].sort((a, b) => a - b)
    return { min: sorted[0], median: sorted[Math.floor(sorted.length / 2)], max: sorted.at(-1) }
  }
  const a = stats(measured), b = stats(baseline)
  const format = (s) => [s.min, s.median, s.max].map((v) => v.toFixed(1)).join(' / ')
  return [name, format(a), format(b), (a.median / b.median).toFixed(3), better].join(' | ')
}
