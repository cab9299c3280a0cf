// A page that starts a program which runs until it is ended, through the
// same Shell call the page as it ships makes, and writes to the console the
// process id the host answers and each event of the run. Tests close the
// window while the program still runs.
import { call, register } from '../../../page/bridge/core.js'

const onEventFn = register((message) => console.log('lingering event ' + JSON.stringify(message)))
call('Shell', 'execute', { program: 'powershell', args: ['-Command', 'Start-Sleep -Seconds 600'], options: {}, onEventFn }).then(
  (pid) => console.log('lingering started ' + pid),
  (error) => console.log('lingering failed ' + error))
