// The message channel between the page and the host: the one the web view
// offers. WebView2 gives `window.chrome.webview`, whose host answers arrive
// later as messages; WebKitGTK gives the `tarnwick` script message handler,
// whose reply is the answer itself.

/**
 * @typedef {object} Channel
 * @property {'webview2'|'webkit'} kind
 * @property {(text: string) => Promise<string|null|undefined>} post sends one message text; resolves with the
 *   answer's JSON text, or with nothing when the answer comes as a message
 * @property {(bridge: { run: (id: number, payload: any) => void }, log?: Console) => void} listen
 *   delivers the host's messages to the bridge from then on
 */

/**
 * Picks the channel that the web view offers the page, or null outside the host.
 * @param {any} scope the page's global object
 * @returns {Channel|null}
 */
export function openChannel(scope) {
  const webview = scope.chrome?.webview
  if (webview) {
    return {
      kind: 'webview2',
      post(text) {
        webview.postMessage(text)
        return Promise.resolve(null)
      },
      // The host sends `{ callback, payload }` to run a page callback, and
      // `{ warning }` for the page's console.
      listen(bridge, log = console) {
        webview.addEventListener('message', ({ data }) => {
          if (typeof data?.warning === 'string') log.warn(data.warning)
          else if (typeof data?.callback === 'number') bridge.run(data.callback, data.payload)
        })
      },
    }
  }
  const handler = scope.webkit?.messageHandlers?.tarnwick
  if (handler) {
    return {
      kind: 'webkit',
      post: (text) => handler.postMessage(text),
      // Events arrive by script that the host runs in the page.
      listen() {},
    }
  }
  return null
}
