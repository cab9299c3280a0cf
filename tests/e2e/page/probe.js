// Writes what the screen shows to the console, so tests that drive the real
// host can follow a run: whether the Start button or the progress area is
// shown, each status and sub-status text, the progress fill's share of its
// track and when its animation has ended, each sound that is played or
// paused, the title font and the logo once a frame showing them has been
// painted, and the colour scheme the page sees. Loaded before the page's own
// script.
const fetchResource = window.fetch
window.fetch = function (resource, ...rest) {
  const path = new URL(String(resource), location.href).pathname
  if (path.startsWith('/sound/')) console.log('probe sound ' + path)
  return fetchResource.call(this, resource, ...rest)
}
// A play() that the page's own pause interrupts is said as such: the sound
// stayed silent, as the page meant.
const pausedByThePage = new WeakSet()
const play = HTMLMediaElement.prototype.play
HTMLMediaElement.prototype.play = function () {
  this.addEventListener('error', () => console.log(`probe media error ${this.error?.code} ${this.error?.message}`), { once: true })
  const playing = play.call(this)
  playing.then(() => console.log('probe playing'), (error) => console.log(
    pausedByThePage.has(this) && error?.name === 'AbortError' ? 'probe play interrupted by a pause' : 'probe play failed ' + error))
  return playing
}
// Said in a later task, so that whatever the page does next in this one (on
// an answer to the confirmation: stay idle, or show the progress area) is
// already on the console.
const pause = HTMLMediaElement.prototype.pause
HTMLMediaElement.prototype.pause = function () {
  pausedByThePage.add(this)
  const paused = pause.call(this)
  setTimeout(() => console.log('probe paused'))
  return paused
}

const shown = new Map()
new MutationObserver(() => {
  const view = document.getElementById('progress-area') ? 'running' : document.getElementById('start') ? 'idle' : null
  if (view !== null && shown.get('view') !== view) {
    shown.set('view', view)
    console.log(`probe view ${view}`)
  }
  for (const id of ['status', 'sub-status']) {
    const text = document.getElementById(id)?.textContent ?? null
    if (text !== null && text !== '' && shown.get(id) !== text) console.log(`probe ${id} ${text}`)
    shown.set(id, text)
  }
  const fill = document.getElementById('progress-fill')
  const track = document.getElementById('progress-track')
  const width = fill?.getAttribute('style')
  if (fill && track && width !== shown.get('fill')) {
    shown.set('fill', width)
    console.log(`probe fill ${width}`)
  }
}).observe(document, { subtree: true, childList: true, characterData: true, attributes: true })

// The fill's width change is animated: say when it has come to rest.
document.addEventListener('transitionend', (event) => {
  if (event.target.id === 'progress-fill') console.log(`probe fill settled ${event.target.getAttribute('style')}`)
})

// The title font swaps in, and the logo shows, once each has arrived. The
// web view sends no font loading events, so each frame looks at the font
// faces and the images: each change of a face's state is said, and a face or
// an image that has loaded once the frame after the one that first showed it
// is being made.
const arrivals = new Map()
requestAnimationFrame(function watchArrivals() {
  const seen = (item, state, line) => {
    if (arrivals.get(item) === state) return
    arrivals.set(item, state)
    if (state === 'loaded') requestAnimationFrame(() => console.log(line))
    else console.log(line)
  }
  for (const face of document.fonts) seen(face, face.status, `probe font ${face.status} ${face.family.replaceAll('"', '')}`)
  for (const image of document.images) {
    if (image.complete && image.naturalWidth > 0) seen(image, 'loaded', `probe image loaded ${new URL(image.src).pathname}`)
  }
  if (arrivals.size === 0 || [...arrivals.values()].some((state) => state !== 'loaded') || document.images.length + document.fonts.size > arrivals.size) {
    requestAnimationFrame(watchArrivals)
  }
})

// The colour scheme that the web view reports to the page, and each change.
const darkScheme = matchMedia('(prefers-color-scheme: dark)')
const reportScheme = () => console.log('probe colour scheme ' + (darkScheme.matches ? 'dark' : 'light'))
reportScheme()
darkScheme.addEventListener('change', reportScheme)
