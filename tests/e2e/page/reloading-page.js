// A page that replaces itself while its calls are under way. The first
// document starts a program whose output comes only when the test writes to
// a named pipe, and reads a file that is another such pipe; it reloads before
// either has come. The second document asks a question with the very same
// handles (every document counts them from 1) and writes the answer it gets
// to the console.
import { call } from '../../../page/bridge/core.js'
import { execute } from '../../../page/bridge/shell.js'

if (window.name !== 'replaced') {
  window.name = 'replaced'
  // Handle 1 is the run's event callback; the read is call 4.
  execute('powershell', ['-Command', 'late output']).then((result) => console.log('first page ran ' + JSON.stringify(result)))
  call('Fs', 'readTextFile', { path: 'C:\\Users\\reload\\answer', options: {} })
    .then((text) => console.log('first page read ' + text))
  // The host takes messages in order: once this quick call is answered, the
  // run and the read have reached it.
  call(null, 'get_executable_name').then(() => location.reload())
} else {
  call('Dialog', 'askDialog', { message: 'Second page', title: 'Second page', buttonLabels: ['Yes', 'No'] }).then(
    (answer) => console.log('second page answer ' + JSON.stringify(answer)),
    (error) => console.log('second page failed ' + error))
  console.log('second page asked')
}
