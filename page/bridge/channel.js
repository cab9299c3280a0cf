// The message channel between the page and the host: the one the web view
// offers. WebView2 gives `window.chrome.webview`, whose host answers arrive
// later as messages naming the document they are meant for, by the token
// that document's calls carry; WebKitGTK gives the `tarnwick` script message
// handler, whose reply is the answer itself and settles the calling
// document's own promise. Events always come as messages naming a document.

/**
 * @typedef {object} Channel
 * @property {'webview2'|'webkit'} kind
 * @property {boolean} answersInReply whether the promise of a posted message is the call's answer
 * @property {(text: string) => Promise<any>} post sends one message text; when the channel answers in reply,
 *   resolves with the answer's value and rejects with its error text, else resolves with nothing (the answer
 *   comes as a message)
 * @property {(bridge: Bridge, log?: Console) => void} listen
 *   delivers the host's messages to the bridge from then on
 */

/**
 * @typedef {object} Bridge
 * @property {(id: number, payload: any, document: string) => void} run runs a registered callback
 * @property {(call: number, reply: { document: string, ok: boolean, value?: any, error?: string }) => void} answer
 *   answers the call of that result handle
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
      answersInReply: false,
      post(text) {
        webview.postMessage(text)
        return Promise.resolve(null)
      },
      // The host sends `{ document, call, ok, value }` or `{ document, call,
      // ok, error }` to answer a call, `{ document, callback, payload }` to
      // run a page callback, and `{ warning }` for the page's console.
      listen(bridge, log = console) {
        webview.addEventListener('message', ({ data }) => {
          if (typeof data?.warning === 'string') log.warn(data.warning)
          else if (typeof data?.call === 'number') bridge.answer(data.call, data)
          else if (typeof data?.callback === 'number') bridge.run(data.callback, data.payload, data.document)
        })
      },
    }
  }
  const handler = scope.webkit?.messageHandlers?.tarnwick
  if (handler) {
    return {
      kind: 'webkit',
      answersInReply: true,
      // The reply is the value's JSON text; a failure rejects with an Error
      // whose message is the host's text. Both are turned into the answer in
      // one promise step, with functions made once.
      post: (text) => handler.postMessage(text).then(JSON.parse, rejectWithText),
      // Events arrive by script that the host runs in the page.
      listen() {},
    }
  }
  return null
}

function rejectWithText(failure) {
  throw typeof failure?.message === 'string' ? failure.message : String(failure)
}
