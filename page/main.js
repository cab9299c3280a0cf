// The page's script: obtains the one tune-up engine (which registers the
// catalogue) and draws the main screen into the markup's root element.
import { invoke } from './bridge/core.js'
import { TuneUpEngine } from './engine/tune-up-engine.js'
import { mountMainScreen } from './screen/main-screen.js'

const engine = TuneUpEngine.getInstance()
mountMainScreen(document.getElementById('root'), engine)

// Once the screen has been painted, the host's executable path goes to the
// console: the mark by which tests and benchmarks see a started page.
requestAnimationFrame(() => invoke(null, 'get_executable_name').then(
  (path) => console.log('executable: ' + path),
  (error) => console.error('get_executable_name failed: ' + error)))
