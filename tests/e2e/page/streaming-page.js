// A page that replaces itself while a program's output streams in, several
// times over. Each document but the last runs a program that writes many
// lines, each naming the document, and reloads once some have arrived: the
// rest of that stream is still on its way to a document that is gone. Every
// document counts its handles from 1, as the one before did, so an event of
// an old run that reached a later document would be run by its handle there:
// before the document's script has registered anything (the bridge warns
// that the callback does not exist), or as the document's own callback, which
// says so on the console when it gets a line that is not its document's. The
// last document registers callbacks under the old runs' handles, waits until
// every program has ended, and says so.
import { call, register } from '../../../page/bridge/core.js'

const kDocuments = 6
const kLinesBeforeReload = 20
const number = Number(/^streaming-(\d+)$/.exec(window.name)?.[1] ?? 1)
const stale = (message) => console.log(`stale event ran in document ${number}: ${JSON.stringify(message)}`)

if (number < kDocuments) {
  const own = `document ${number} `
  let lines = 0
  // Handle 1: the run's events; its lines start with "document <number> ".
  const onEventFn = register((message) => {
    if (message?.event !== 'Stdout') return
    if (!String(message.payload).startsWith(own)) return stale(message)
    if (++lines !== kLinesBeforeReload) return
    window.name = `streaming-${number + 1}`
    location.reload()
  })
  call('Shell', 'execute', { program: 'powershell', args: ['-Command', `stream ${number}`], options: {}, onEventFn })
    .catch((error) => console.log(`document ${number} failed ${error}`))
} else {
  let ended = false
  const onEventFn = register((message) => {
    if (message?.event === 'Terminated') ended = true
    else if (message?.event !== 'Stdout' || message.payload !== 'all ended') stale(message)
  })
  for (let handle = 2; handle <= 6; ++handle) register(stale)
  call('Shell', 'execute', { program: 'powershell', args: ['-Command', `wait ${kDocuments - 1}`], options: {}, onEventFn })
    .catch((error) => console.log(`document ${number} failed ${error}`))
  const done = window.setInterval(() => {
    if (!ended) return
    window.clearInterval(done)
    console.log('last document done')
  }, 50)
}
