// A page for the host's benchmarks: the real bridge, no screen. It reports
// its first paint, then the rate of sequential, awaited round trips.
import { invoke } from '../../page/bridge/core.js'

const calls = 5000

requestAnimationFrame(async () => {
  await invoke(null, 'get_executable_name')
  console.log('painted')
  const started = performance.now()
  for (let i = 0; i < calls; i++) await invoke(null, 'get_executable_name')
  console.log('round trips per second ' + (calls / ((performance.now() - started) / 1000)))
})
