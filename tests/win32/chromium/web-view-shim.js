// The page's side of the stand-in web view, run at the start of every
// document before any other script: `window.chrome.webview` as WebView2 gives
// it. postMessage goes to the host through the DevTools binding named below;
// the host's messages arrive through __tarnwickStandInDeliver as MessageEvents
// whose data is the parsed JSON.
;(() => {
  const binding = globalThis.__tarnwickStandInPost
  const events = new EventTarget()
  const webview = {
    postMessage: (message) => binding(JSON.stringify(message)),
    addEventListener: (type, listener, options) => events.addEventListener(type, listener, options),
    removeEventListener: (type, listener, options) => events.removeEventListener(type, listener, options),
  }
  globalThis.chrome = globalThis.chrome ?? {}
  Object.defineProperty(globalThis.chrome, 'webview', { value: webview })
  Object.defineProperty(globalThis, '__tarnwickStandInDeliver', {
    value: (data) => events.dispatchEvent(new MessageEvent('message', { data })),
  })
})()
