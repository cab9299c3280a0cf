// Runs the host's benchmarks against their baselines in one session and
// prints a table of min/median/max and the ratio of the medians; the table is
// also kept in out/bench for comparison across commits. Each run also drives
// one whole tune-up (whole-run.mjs), whose rows have no baseline: the time a
// user feels, and what the host and the page add to it.
//   node bench/run.mjs <build folder> <drive folder> [runs]
import { execFileSync, spawnSync } from 'node:child_process'
import { chmod, mkdir, readFile, rm, writeFile } from 'node:fs/promises'
import { join } from 'node:path'
import { HostSession, openDisplay } from '../tests/e2e/session.mjs'
import { measureWholeRun } from './whole-run.mjs'
import { processUse } from './process-cpu.mjs'

const [build, drive, runsText = '5'] = process.argv.slice(2)
const runs = Number(runsText)
const files = 20000
const lines = 200000
const programs = {
  host: join(build, 'bench', 'tarnwick_bench_marked'),
  observed: join(build, 'bench', 'tarnwick_bench_observed'),
  benchHost: join(build, 'bench', 'tarnwick_bench_host'),
  bare: join(build, 'bench', 'bare_webview'),
  barePageFiles: join(build, 'bench', 'bare_page_files'),
  spawn: join(build, 'bench', 'spawn_baseline'),
  assets: join(build, 'bench', 'asset_lookup'),
  services: join(build, 'bench', 'service_calls'),
}

const samples = {}
const sample = (name, value) => (samples[name] ??= []).push(value)

const screen = await openDisplay()
try {
  for (let run = 0; run < runs; run++) {
    // The whole run lays out the demo's drive; the measures after it, their own.
    const whole = await measureWholeRun({
      executable: programs.observed, drive, journal: join(build, 'whole-run-journal.jsonl'), display: screen.display,
    })
    const addedToDoneCleaning = whole.toDoneCleaning - whole.waitsToDoneCleaning - whole.childrenToDoneCleaning
    const addedToFinished = whole.toFinished - whole.waitsToFinished - whole.childrenToFinished
    sample('run to done cleaning', whole.toDoneCleaning)
    sample('run to finished', whole.toFinished)
    sample('run waits', whole.waitsToFinished)
    sample('run children', whole.childrenToFinished)
    sample('run children count', whole.children)
    sample('run added to done cleaning', addedToDoneCleaning)
    sample('run added to finished', addedToFinished)
    sample('run added per operation', addedToFinished / whole.operations)
    sample('run files deleted', whole.filesDeleted)
    sample('run added per file deleted', whole.cleaning / whole.filesDeleted)

    await prepareDrive()

    const host = await session(programs.host, [], /CONSOLE LOG page ready: /)
    sample('start host', host.match.at)
    sample('rss host', host.peakKiB)
    const bare = await session(programs.bare, ['15', String(lines)], /evaluations per second ([\d.]+)/, /CONSOLE LOG painted/)
    sample('start bare', bare.first.at)
    sample('rss bare', bare.peakKiB)
    sample('round trips bare', number(bare.lines, /round trips per second ([\d.]+)/))
    sample('evaluations bare', Number(bare.match[1]))
    const barePageFiles = await session(programs.barePageFiles, [], /CONSOLE LOG page ready: /)
    sample('start bare page files', barePageFiles.match.at)
    sample('rss bare page files', barePageFiles.peakKiB)

    const bench = await session(programs.benchHost, [], /CONSOLE LOG execute answer ms ([\d.]+)/, undefined, async (host) => {
      for (const [name, perCall] of Object.entries(await processUsePerCall(host))) {
        sample(`host cpu us ${name}`, perCall.program.seconds * 1e6)
        sample(`web cpu us ${name}`, perCall.web.seconds * 1e6)
        sample(`host switches ${name}`, perCall.program.switches)
        sample(`web switches ${name}`, perCall.web.switches)
      }
    })
    sample('round trips host', number(bench.lines, /round trips per second ([\d.]+)/))
    sample('raw round trips host', number(bench.lines, /round trips per second past the bridge ([\d.]+)/))
    sample('raw round trips with a document host', number(bench.lines, /round trips per second past the bridge naming a document ([\d.]+)/))
    sample('raw round trips with a step host', number(bench.lines, /round trips per second past the bridge, one promise step ([\d.]+)/))
    sample('raw round trips parsed host', number(bench.lines, /round trips per second past the bridge, the reply parsed ([\d.]+)/))
    sample('bridge script us', number(bench.lines, /bridge script us per call (-?[\d.]+)/))
    sample('readDir ms', number(bench.lines, /readDir ms ([\d.]+) for (\d+) entries/))
    sample('files host', number(bench.lines, /CONSOLE LOG files per second ([\d.]+)/))
    sample('large Temp files host', number(bench.lines, /large Temp files per second ([\d.]+) for 20000 files/))
    sample('lines host', number(bench.lines, /lines per second ([\d.]+) for 200000 lines/))
    sample('execute host', number(bench.lines, /execute ms ([\d.]+)/))
    sample('execute answer host', Number(bench.match[1]))

    await fillFolder(join(drive, 'find-delete'))
    let started = process.hrtime.bigint()
    execFileSync('find', [join(drive, 'find-delete'), '-type', 'f', '-delete'])
    sample('files find', files / (Number(process.hrtime.bigint() - started) / 1e9))

    started = process.hrtime.bigint()
    const piped = spawnSync('sh', ['-c', `seq ${lines} | wc -l`], { encoding: 'utf8' })
    sample('lines pipe', Number(piped.stdout.trim()) / (Number(process.hrtime.bigint() - started) / 1e9))

    sample('spawn ms', number([execFileSync(programs.spawn, ['/bin/true', '200'], { encoding: 'utf8' })], /spawn ms ([\d.]+)/))
    const services = execFileSync(programs.services, [join(drive, 'service-calls'), String(files), '200'], { encoding: 'utf8' }).split('\n')
    sample('readDir module ms', number(services, /readDir ms ([\d.]+)/))
    sample('removeFile module us', number(services, /removeFile us ([\d.]+)/))
    sample('execute module ms', number(services, /execute ms ([\d.]+)/))
    sample('route module us', number(services, /route us ([\d.]+)/))
    const assets = execFileSync(programs.assets, ['100'], { encoding: 'utf8' })
    for (const [, key, lookup, copy] of assets.matchAll(/(\S+) lookup us ([\d.]+) copy us ([\d.]+)/g)) {
      sample(`lookup ${key}`, Number(lookup))
      sample(`copy ${key}`, Number(copy))
    }
  }
} finally {
  await screen.close()
}

const rows = [
  row('start to first paint vs the same page files served bare (ms)', 'start host', 'start bare page files', 'lower'),
  row('start to first paint vs one inline document (ms, information)', 'start host', 'start bare', 'lower'),
  row('bridge round trips per second', 'round trips host', 'round trips bare', 'higher'),
  row('the same messages posted past the page bridge, per second', 'raw round trips host', 'round trips bare', 'higher'),
  row('the same, naming a document, per second', 'raw round trips with a document host', 'round trips bare', 'higher'),
  row('the same, naming a document, vs past it without (same page, interleaved)', 'raw round trips with a document host', 'raw round trips host', 'higher'),
  row('the same, each reply through one promise step, vs without it (same page, interleaved)', 'raw round trips with a step host', 'raw round trips with a document host', 'higher'),
  row('the same, each reply parsed in that step, vs the step alone (same page, interleaved)', 'raw round trips parsed host', 'raw round trips with a step host', 'higher'),
  row('bridge round trips per second vs the reply parsed past it (same page, interleaved)', 'round trips host', 'raw round trips parsed host', 'higher'),
  row('bridge round trips per second vs the same messages past it (same page, interleaved)', 'round trips host', 'raw round trips host', 'higher'),
  row('streamed lines per second vs one evaluation per line', 'lines host', 'evaluations bare', 'higher'),
  row('streamed lines per second vs a plain pipe reader', 'lines host', 'lines pipe', 'higher'),
  row('cleaner files per second vs the bare echo rate', 'files host', 'round trips bare', 'higher'),
  row('cleaner files per second vs the host round trip rate', 'files host', 'round trips host', 'higher'),
  row('cleaner files per second vs find -delete', 'files host', 'files find', 'higher'),
  row('whole cleaning, a profile\'s Temp of 20,000 files: files per second vs find -delete', 'large Temp files host', 'files find', 'higher'),
  row('whole cleaning, a profile\'s Temp of 20,000 files: files per second vs the bare echo rate', 'large Temp files host', 'round trips bare', 'higher'),
  row('execute ms vs posix_spawn and wait', 'execute host', 'spawn ms', 'lower'),
  row('execute ms until the answer (process id)', 'execute answer host', null, 'lower'),
  row('execute ms inside the host (no page) vs posix_spawn and wait', 'execute module ms', 'spawn ms', 'lower'),
  row('the page bridge\'s own script per call, over a channel that answers at once (us)', 'bridge script us', null, 'lower'),
  row('host process CPU per round trip, bridge vs past it naming a document (us)', 'host cpu us bridge', 'host cpu us named', 'lower'),
  row('web process CPU per round trip, bridge vs past it naming a document (us)', 'web cpu us bridge', 'web cpu us named', 'lower'),
  row('host process CPU per round trip, one promise step vs none, past the bridge (us)', 'host cpu us step', 'host cpu us named', 'lower'),
  row('web process CPU per round trip, one promise step vs none, past the bridge (us)', 'web cpu us step', 'web cpu us named', 'lower'),
  row('host process context switches per round trip, bridge vs past it naming a document', 'host switches bridge', 'host switches named', 'lower'),
  row('web process context switches per round trip, bridge vs past it naming a document', 'web switches bridge', 'web switches named', 'lower'),
  row('host process context switches per round trip, one promise step vs none, past the bridge', 'host switches step', 'host switches named', 'lower'),
  row('web process context switches per round trip, one promise step vs none, past the bridge', 'web switches step', 'web switches named', 'lower'),
  row('readDir of 20,000 entries (ms)', 'readDir ms', null, 'lower'),
  row('readDir of 20,000 entries inside the host (ms)', 'readDir module ms', null, 'lower'),
  row('removeFile inside the host (us)', 'removeFile module us', null, 'lower'),
  row('one custom command routed inside the host, message text to reply text (us)', 'route module us', null, 'lower'),
  row('lookup of the script (us) vs memcpy', 'lookup /assets/index-ed99069e.js', 'copy /assets/index-ed99069e.js', 'lower'),
  row('lookup of the start sound (us) vs memcpy', 'lookup /sound/start.mp3', 'copy /sound/start.mp3', 'lower'),
  row('peak RSS of the host process (KiB)', 'rss host', 'rss bare', 'lower'),
  row('peak RSS vs the same page files served bare (KiB)', 'rss host', 'rss bare page files', 'lower'),
  row('whole run: Yes to "Done Cleaning" (ms)', 'run to done cleaning', null, 'lower'),
  row('whole run: Yes to Finished, the full bar at rest (ms)', 'run to finished', null, 'lower'),
  row('whole run: fixed waits to Finished (ms: 1000 per profile cleaned, the bar\'s last animation)', 'run waits', null, '-'),
  row('whole run: stand-in PowerShell children\'s own time to Finished (ms)', 'run children', null, '-'),
  row('whole run: stand-in PowerShell children started', 'run children count', null, '-'),
  row('whole run: host and page add, Yes to "Done Cleaning" (ms)', 'run added to done cleaning', null, 'lower'),
  row('whole run: host and page add, Yes to Finished (ms)', 'run added to finished', null, 'lower'),
  row('whole run: host and page add per operation (ms)', 'run added per operation', null, 'lower'),
  row('whole run: files deleted by the cleaner', 'run files deleted', null, '-'),
  row('whole run: host and page add per file deleted, operation 3 to "Done Cleaning" (ms)', 'run added per file deleted', null, 'lower'),
]
const table = [
  `Tarnwick benchmarks, ${new Date().toISOString()}, ${runs} runs each; ratio = median / baseline median`,
  ['measure', 'measured min/median/max', 'baseline min/median/max', 'ratio', 'better'].join(' | '),
  ...rows,
].join('\n')
console.log(table)
await mkdir('out/bench', { recursive: true })
await writeFile(join('out/bench', `results-${Date.now()}.txt`), table + '\n')

async function prepareDrive() {
  await rm(drive, { recursive: true, force: true })
  await fillFolder(join(drive, 'Users', 'bench', 'AppData', 'Local', 'Temp'))
  await fillFolder(join(drive, 'Users', 'large', 'AppData', 'Local', 'Temp'))
  const system32 = join(drive, 'Windows', 'System32')
  await mkdir(system32, { recursive: true })
  await writeFile(join(system32, 'tasklist.exe'), `#!/bin/sh\nexec seq ${lines}\n`)
  await chmod(join(system32, 'tasklist.exe'), 0o755)
}

async function fillFolder(folder) {
  await mkdir(folder, { recursive: true })
  for (let i = 0; i < files; i++) await writeFile(join(folder, `file-${i}.tmp`), 'x')
}

// Runs one program until the pattern shows, noting its peak resident memory;
// `watch`, when given, follows the program's output meanwhile.
async function session(executable, args, pattern, firstPattern, watch = async () => {}) {
  const host = await HostSession.start({ executable, args, display: screen.display })
  try {
    const watched = watch(host)
    const first = firstPattern ? await host.waitForLine(firstPattern, 120000) : undefined
    const match = await host.waitForLine(pattern, 300000)
    await watched
    const status = await readFile(`/proc/${host.child.pid}/status`, 'utf8')
    const peakKiB = Number(status.match(/VmHWM:\s+(\d+)/)[1])
    return { match, first, peakKiB, lines: host.lines }
  } finally {
    host.kill()
    await host.exited
  }
}

// The bench page's phases, each one way of a round trip run alone: the
// processor time and context switches that the host and its web process
// spent per call in each way, read from /proc as each phase's line arrives.
async function processUsePerCall(host) {
  const phase = /CONSOLE LOG cpu phase (\w+) (start|end)(?: (\d+))?/
  const totals = {}
  let before
  for (let count = 1; count <= 6 * 2; count++) {
    const [, name, edge, calls] = await host.waitForLines(phase, count, 120000)
    const now = await processUse(host.child.pid)
    if (edge === 'start') {
      before = now
      continue
    }
    const total = (totals[name] ??= { calls: 0, program: { seconds: 0, switches: 0 }, web: { seconds: 0, switches: 0 } })
    total.calls += Number(calls)
    for (const side of ['program', 'web'])
      for (const measure of ['seconds', 'switches']) total[side][measure] += now[side][measure] - before[side][measure]
  }
  const perCall = (use, calls) => ({ seconds: use.seconds / calls, switches: use.switches / calls })
  return Object.fromEntries(Object.entries(totals).map(([name, { calls, program, web }]) =>
    [name, { program: perCall(program, calls), web: perCall(web, calls) }]))
}

function number(lines, pattern) {
  for (const line of lines) {
    const match = line.match(pattern)
    if (match) return Number(match[1])
  }
  throw new Error(`no line matching ${pattern}`)
}

function row(name, measured, baseline, better) {
  const stats = (values) => {
    const sorted = [...values].sort((a, b) => a - b)
    return { min: sorted[0], median: sorted[Math.floor(sorted.length / 2)], max: sorted.at(-1) }
  }
  const format = (s) => [s.min, s.median, s.max].map((v) => (Math.abs(v) < 10 ? v.toFixed(2) : v.toFixed(1))).join(' / ')
  const a = stats(samples[measured])
  if (!baseline) return [name, format(a), '-', '-', better].join(' | ')
  const b = stats(samples[baseline])
  return [name, format(a), format(b), (a.median / b.median).toFixed(3), better].join(' | ')
}
