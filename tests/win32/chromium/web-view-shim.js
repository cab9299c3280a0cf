// The page's side of the stand-in web view, run at the start of every
// document before any other script: `window.chrome.webview` as WebView2 gives
// it. What goes to the host passes through the DevTools binding named below
// as JSON: {post} for a message, {post, objects} for a message with files
// beside it, whose File objects wait here under that key until the driver
// takes them, and {contextMenu} for a right-click that the page left to the
// browser. The host's messages arrive through __tarnwickStandInDeliver as
// MessageEvents whose data is the parsed JSON.
;(() => {
  const binding = globalThis.__tarnwickStandInPost
  const events = new EventTarget()
  const posted = new Map()
  let nextKey = 1
  const webview = {
    postMessage: (message) => binding(JSON.stringify({ post: message })),
    // As WebView2: the objects beside a message are files, or nothing is sent.
    postMessageWithAdditionalObjects: (message, objects) => {
      const files = Array.from(objects ?? [])
      if (files.some((file) => !(file instanceof File))) throw new TypeError('additionalObjects may hold only File objects')
      const key = nextKey++
      posted.set(key, files)
      binding(JSON.stringify({ post: message, objects: key }))
    },
    addEventListener: (type, listener, options) => events.addEventListener(type, listener, options),
    removeEventListener: (type, listener, options) => events.removeEventListener(type, listener, options),
  }
  globalThis.chrome = globalThis.chrome ?? {}
  Object.defineProperty(globalThis.chrome, 'webview', { value: webview })
  Object.defineProperty(globalThis, '__tarnwickStandInDeliver', {
    value: (data) => events.dispatchEvent(new MessageEvent('message', { data })),
  })
  Object.defineProperty(globalThis, '__tarnwickStandInTakeObjects', {
    value: (key) => {
      const files = posted.get(key) ?? []
      posted.delete(key)
      return files
    },
  })
  // Once every listener has had the event, the browser would show its menu
  // unless one of them kept the event.
  addEventListener('contextmenu', (event) => setTimeout(() => {
    if (!event.defaultPrevented) binding(JSON.stringify({ contextMenu: true }))
  }), true)
})()
