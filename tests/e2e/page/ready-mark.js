// The readiness mark of test and benchmark builds: once the screen has been
// painted and the bridge has answered a first call, "page ready" and the
// host's executable go to the console. The page as it ships writes no such
// line and sends no custom command.
import { call } from '../../../page/bridge/core.js'

requestAnimationFrame(() => call(null, 'get_executable_name').then(
  (path) => console.log('page ready: ' + path),
  (error) => console.error('page not ready: ' + error)))
