// The bridge's machinery, installed once per document by the script that the
// host injects before the page's own scripts.

/**
 * Creates the bridge's internals over a message channel.
 * @param {(text: string) => Promise<string|null|undefined>} post sends one message text; resolves with the
 *   host's reply: the JSON text of `{ ok, value }` or `{ ok, error }`, or nothing when the answer comes by callback
 * @param {Console} [log] where dropped answers are reported
 */
export function createInternals(post, log = console) {
  /** @type {Map<number, (payload: any) => void>} */
  const callbacks = new Map()
  // Handles count up from a random start, so a reloaded document is unlikely
  // to reuse a handle that the host may still answer for the old one.
  let nextId = Math.floor(Math.random() * 0x7fffffff) + 1

  return { invoke, transformCallback, run }

  function transformCallback(callback, once = false) {
    const id = nextId++
    callbacks.set(id, once ? (payload) => { callbacks.delete(id); callback(payload) } : callback)
    return id
  }

  // Runs a callback for the host; an answer whose callback is gone (the page
  // was reloaded meanwhile) is dropped with a warning.
  function run(id, payload) {
    const callback = callbacks.get(id)
    if (!callback) {
      log.warn(`[Tarnwick] Couldn't find callback id ${id}. This might happen when the page is reloaded while the host is working; the answer is dropped.`)
      return
    }
    callback(payload)
  }

  function invoke(module, cmd, args = {}) {
    return new Promise((resolve, reject) => {
      const callback = transformCallback((value) => { callbacks.delete(error); resolve(value) }, true)
      const error = transformCallback((text) => { callbacks.delete(callback); reject(text) }, true)
      const message = { ...args, cmd, callback, error }
      if (module !== null && module !== undefined) message.module = module
      // The reply is the answer's JSON text: one string crosses from the host
      // to the page far faster than the object it spells.
      post(JSON.stringify(message)).then(
        (reply) => {
          if (!reply) return  // answered later, by callback
          const answer = JSON.parse(reply)
          run(answer.ok ? callback : error, answer.ok ? answer.value : answer.error)
        },
        (failure) => run(error, String(failure)))
    })
  }
}
