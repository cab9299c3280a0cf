// Sound playback: every sound of the screen goes through playSound, so how a
// sound is loaded and played is decided in this one place.
import { logError as consoleError } from '../engine/log.js'

/**
 * Creates an audio element for the address and starts playing it, without
 * waiting. A failure to create or to play it goes to the console as an error
 * line and is otherwise ignored.
 * @param {string} url a root-relative address on the page's origin
 * @param {object} [services]
 * @param {(url: string) => HTMLAudioElement} [services.createAudio]
 * @param {(...parts: unknown[]) => void} [services.logError]
 * @returns {HTMLAudioElement|null} the element, or null when none could be made
 */
export function playSound(url, { createAudio = (address) => new Audio(address), logError = consoleError } = {}) {
  let audio
  try {
    audio = createAudio(url)
  } catch (error) {
    logError(error)
    return null
  }
  try {
    const playing = audio.play()
    if (playing && typeof playing.catch === 'function') playing.catch((error) => logError(error))
  } catch (error) {
    logError(error)
  }
  return audio
}
