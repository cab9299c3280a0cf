// The bridge's machinery, installed once per document by the script that the
// host injects before the page's own scripts.

/**
 * Creates the bridge over a message channel.
 * @param {(text: string) => Promise<string|null|undefined>} post sends one message text; resolves with the
 *   host's reply: the JSON text of `{ ok, value }` or `{ ok, error }`, or nothing when the answer comes by callback
 * @param {Console} [log] where a run of a callback that does not exist is reported
 */
export function createBridge(post, log = console) {
  /** @type {Map<number, (payload: any) => void>} */
  const callbacks = new Map()
  // The host drops answers meant for a document that has been replaced, so
  // handles need only be unique within this document.
  let nextId = 1

  return { call, register, run }

  function register(callback, once = false) {
    const id = nextId++
    callbacks.set(id, once ? (payload) => { callbacks.delete(id); callback(payload) } : callback)
    return id
  }

  // Runs a callback for the host. A handle that is gone (a second answer for
  // one call, an event after its run was dropped) changes nothing.
  function run(id, payload) {
    const callback = callbacks.get(id)
    if (!callback) {
      log.warn(`callback ${id} does not exist in this page; dropped`)
      return
    }
    callback(payload)
  }

  function call(module, cmd, args = {}) {
    return new Promise((resolve, reject) => {
      const callback = register((value) => { callbacks.delete(error); resolve(value) }, true)
      const error = register((text) => { callbacks.delete(callback); reject(text) }, true)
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
