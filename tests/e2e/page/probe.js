// Writes what the screen shows to the console, so tests that drive the real
// host can follow a run: each status and sub-status text, the progress fill's
// share of its track and when its animation has ended, each sound that is
// played, and the colour scheme the page sees. Loaded before the page's own
// script.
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

// The fill's width change is animated: say when it has come to rest.
document.addEventListener('transitionend', (event) => {
  if (event.target.id === 'progress-fill') console.log(`probe fill settled ${event.target.getAttribute('style')}`)
})

// The colour scheme that the web view reports to the page, and each change.
const darkScheme = matchMedia('(prefers-color-scheme: dark)')
const reportScheme = () => console.log('probe colour scheme ' + (darkScheme.matches ? 'dark' : 'light'))
reportScheme()
darkScheme.addEventListener('change', reportScheme)
