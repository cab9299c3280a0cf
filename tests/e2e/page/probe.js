// Writes what the screen shows to the console, so tests that drive the real
// host can follow a run: each status and sub-status text, the progress fill's
// share of its track, and each sound that is played. Loaded before the page's
// own script.
const fetchResource = window.fetch
window.fetch = function (resource, ...rest) {
  const path = new URL(String(resource), location.href).pathname
  if (path.startsWith('/sound/')) console.log('probe sound ' + path)
  return fetchResource.call(this, resource, ...rest)
}
const play = HTMLMediaElement.prototype.play
HTMLMediaElement.prototype.play = function () {
  this.addEventListener('error', () => console.log(`probe media error ${this.error?.code} ${this.error?.message}`), { once: true })
  const playing = play.call(this)
  playing.then(() => console.log('probe playing'), (error) => console.log('probe play failed ' + error))
  return playing
}

const shown = new Map()
new MutationObserver(() => {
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
