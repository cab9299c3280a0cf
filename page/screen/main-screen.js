// The main screen: logo, title, tagline and the Start button, which plays the
// start sound, asks for confirmation and, on Yes, gives way to the progress
// view fed by the engine's three reporters.
import { ask as askDialog } from '../bridge/dialog.js'
import { log as consoleLog, logError as consoleError } from '../engine/log.js'
import { playSound as defaultPlaySound } from './sound.js'
import { createRenderer, render } from './view.js'

export const startSoundAddress = '/sound/start.mp3'
export const endSoundAddress = '/sound/end.mp3'

export const confirmationTitle = 'Tarnwick'
export const confirmationMessage = [
  'The Tarnwick tool will close all other applications.',
  'Please save any unsaved work you may have open before continuing.',
  'Are you ready to continue?',
].join('\n\n')

/**
 * Creates the screen's root view over an engine.
 * @param {object} options
 * @param {import('../engine/tune-up-engine.js').TuneUpEngine} options.engine
 * @param {(description: import('./view.js').Description) => void} [options.draw] applies each redraw
 * @param {typeof askDialog} [options.ask]
 * @param {(url: string) => HTMLAudioElement|null} [options.playSound]
 * @param {(...parts: unknown[]) => void} [options.log]
 * @param {(...parts: unknown[]) => void} [options.logError]
 * @returns {{state: import('./view.js').ScreenState, press: () => Promise<void>}}
 */
export function createMainScreen({
  engine,
  draw = () => {},
  ask = askDialog,
  playSound = defaultPlaySound,
  log = consoleLog,
  logError = consoleError,
}) {
  const state = { running: false, progress: 0, status: '', subStatus: '' }
  // Set while the confirmation is open, so that a second press cannot open a
  // second confirmation and, answered Yes twice, start two overlapping runs.
  let confirming = false

  function redraw() {
    draw(render(state, { onStart: press }))
  }

  function set(changes) {
    Object.assign(state, changes)
    redraw()
  }

  async function startFlow() {
    if (confirming || state.running) return
    log('Starting')
    const sound = playSound(startSoundAddress)
    confirming = true
    let confirmed
    try {
      confirmed = await ask(confirmationMessage, {
        title: confirmationTitle,
        type: 'warning',
        okLabel: 'Yes',
        cancelLabel: 'No',
      })
    } finally {
      confirming = false
    }
    if (sound) {
      sound.pause()
      sound.currentTime = 0
    }
    if (confirmed !== true) return

    set({ running: true })
    engine.setProgressHandler((progress) => set({ progress }))
    engine.setStatusHandler((status) => set({ status }))
    engine.setSubStatusHandler((subStatus) => set({ subStatus }))
    // The run is left to the engine: the press is handled once it has begun.
    new Promise((resolve) => resolve(engine.start())).then(
      () => { playSound(endSoundAddress) },
      (reason) => log(reason))
  }

  /** The Start button's handler; its own failure goes to the console as an error. */
  function press() {
    return startFlow().catch((error) => logError(error))
  }

  redraw()
  return { state, press }
}

/**
 * Draws the main screen into a container element of the document.
 * @param {Element} container
 * @param {import('../engine/tune-up-engine.js').TuneUpEngine} engine
 * @param {object} [options] further options of createMainScreen
 */
export function mountMainScreen(container, engine, options = {}) {
  return createMainScreen({ engine, draw: createRenderer(container), ...options })
}
