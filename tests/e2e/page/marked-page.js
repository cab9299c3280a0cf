// The page as it ships, with the readiness mark and nothing else: what tests
// and benchmarks start when they wait for a painted page.
import '../../../page/main.js'
import './ready-mark.js'
