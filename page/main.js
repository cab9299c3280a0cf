// The page's script: obtains the one tune-up engine (which registers the
// catalogue) and draws the main screen into the markup's root element.
import { TuneUpEngine } from './engine/tune-up-engine.js'
import { mountMainScreen } from './screen/main-screen.js'

const engine = TuneUpEngine.getInstance()
mountMainScreen(document.getElementById('root'), engine)
