// The bridge's machinery, installed once per document by the script that the
// host injects before the page's own scripts.

/**
 * Creates the bridge's internals over a message channel.
 * @param {(text: string) => Promise<any>} post sends one message text; resolves with the host's reply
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
      post(JSON.stringify(message)).then(
        (reply) => { if (reply) run(reply.ok ? callback : error, reply.ok ? reply.value : reply.error) },
        (failure) => run(error, String(failure)))
    })
  }
}
