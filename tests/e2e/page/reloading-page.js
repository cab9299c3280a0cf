// A page that replaces itself while one of its calls is under way. The first
// document reads a file that is a named pipe (the read ends when the test
// writes to it) and reloads before the answer comes; the second asks a
// question with the very same handles (every document counts them from 1)
// and writes the answer it gets to the console.
import { call } from '../../../page/bridge/core.js'

if (window.name !== 'replaced') {
  window.name = 'replaced'
  call('Fs', 'readTextFile', { path: 'C:\\Users\\reload\\pipe', options: {} })
    .then((text) => console.log('first page read ' + text))
  // The host takes messages in order: once this quick call is answered, the
  // read has reached it.
  call(null, 'get_executable_name').then(() => location.reload())
} else {
  call('Dialog', 'askDialog', { message: 'Second page', title: 'Second page', buttonLabels: ['Yes', 'No'] }).then(
    (answer) => console.log('second page answer ' + answer),
    (error) => console.log('second page failed ' + error))
  console.log('second page asked')
}
