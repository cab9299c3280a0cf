// Sound playback: every sound of the screen goes through playSound, so how a
// sound is loaded and played is decided in this one place.
//
// The web view's media player hands an address to GStreamer, whose source
// element takes http(s) and blob addresses only; a sound of the page's own
// origin is therefore fetched and played from a blob address.
import { logError as consoleError } from '../engine/log.js'

/**
 * Creates an audio element for the address and starts playing it, without
 * waiting. Pausing the element before the sound has arrived keeps it silent.
 * A failure to create, load or play it goes to the console as an error line
 * and is otherwise ignored. The address the loader made is released once the
 * element is done with it: the sound has ended or failed, or the element was
 * paused (the screen never resumes a paused sound).
 * @param {string} url a root-relative address on the page's origin
 * @param {object} [services]
 * @param {() => HTMLAudioElement} [services.createAudio]
 * @param {(url: string) => Promise<string>} [services.load] answers an address the player can play
 * @param {(address: string) => void} [services.release] lets go of an address that `load` answered
 * @param {(...parts: unknown[]) => void} [services.logError]
 * @returns {HTMLAudioElement|null} the element, or null when none could be made
 */
export function playSound(url, {
  createAudio = () => new Audio(),
  load = loadAsBlobAddress,
  release = (address) => URL.revokeObjectURL(address),
  logError = consoleError,
} = {}) {
  let audio
  try {
    audio = createAudio()
  } catch (error) {
    logError(error)
    return null
  }
  let silenced = false
  let address = null
  // From play() until the player has answered it.
  let preparing = false
  const done = () => {
    if (address === null) return
    release(address)
    address = null
  }
  const pause = audio.pause
  audio.pause = function () {
    silenced = true
    // A player still preparing the sound may be waiting on the page's own
    // thread for the data it reads, and WebKitGTK's hangs that thread for
    // good when stopped then: the sound is muted now, and stopped once the
    // player has answered play().
    if (preparing) {
      this.muted = true
      return undefined
    }
    const paused = pause?.call(this)
    // The player may still be reading the sound: take it away from the
    // player before its address goes, or the player fails on a dead address.
    if (address !== null && this.src) {
      this.removeAttribute?.('src')
      this.load?.()
    }
    done()
    return paused
  }
  audio.addEventListener?.('ended', done)
  audio.addEventListener?.('error', done)
  Promise.resolve()
    .then(() => load(url))
    .then((loaded) => {
      address = loaded
      if (silenced) return done()
      audio.src = loaded
      const playing = Promise.resolve(audio.play())
      preparing = true
      return playing.finally(() => {
        preparing = false
        if (silenced) audio.pause()
      })
    })
    .catch((error) => {
      done()
      // A pause given before playback began interrupts play(): no failure.
      if (!(silenced && error?.name === 'AbortError')) logError(error)
    })
  return audio
}

async function loadAsBlobAddress(url) {
  const response = await fetch(url)
  if (!response.ok) throw new Error(`cannot load ${url}: status ${response.status}`)
  return URL.createObjectURL(await response.blob())
}
