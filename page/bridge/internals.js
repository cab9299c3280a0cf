// The bridge's machinery, installed once per document by the script that the
// host injects before the page's own scripts.

/**
 * Creates the bridge over a message channel.
 * @param {(text: string) => Promise<string|null|undefined>} post sends one message text; resolves with the
 *   host's reply: the JSON text of `{ ok, value }` or `{ ok, error }`, or nothing when the answer comes by callback
 * @param {Console} [log] where a run of a callback that does not exist is reported
 */
export function createBridge(post, log = console) {
  /** @type {Map<number, (payload: any) => void>} the page's registered callbacks */
  const callbacks = new Map()
  // The calls awaiting their answer, by their result handle; a call's failure
  // handle is always the next number, so one entry stands for both.
  /** @type {Map<number, { resolve: (value: any) => void, reject: (text: any) => void }>} */
  const calls = new Map()
  // The host drops answers meant for a document that has been replaced, so
  // handles need only be unique within this document.
  let nextId = 1

  return { call, register, run }

  function register(callback, once = false) {
    const id = nextId++
    callbacks.set(id, once ? (payload) => { callbacks.delete(id); callback(payload) } : callback)
    return id
  }

  // Runs a callback for the host: a registered one, or one of the two
  // handles of a call. A handle that is gone (a second answer for one call,
  // an event after its run was dropped) changes nothing.
  function run(id, payload) {
    const callback = callbacks.get(id)
    if (callback) return callback(payload)
    if (settle(id, true, payload) || settle(id - 1, false, payload)) return
    log.warn(`callback ${id} does not exist in this page; dropped`)
  }

  // Answers the call of result handle `id`, once; false when there is none.
  function settle(id, ok, payload) {
    const pending = calls.get(id)
    if (!pending) return false
    calls.delete(id)
    if (ok) pending.resolve(payload)
    else pending.reject(payload)
    return true
  }

  function call(module, cmd, args = {}) {
    const callback = nextId
    const error = nextId + 1
    nextId += 2
    const message = Object.assign({}, args)
    message.cmd = cmd
    message.callback = callback
    message.error = error
    if (module !== null && module !== undefined) message.module = module
    const answer = new Promise((resolve, reject) => calls.set(callback, { resolve, reject }))
    // The reply is the answer's JSON text: one string crosses from the host
    // to the page far faster than the object it spells.
    post(JSON.stringify(message)).then(
      (reply) => {
        if (!reply) return  // answered later, by callback
        const { ok, value, error: text } = JSON.parse(reply)
        settle(callback, ok, ok ? value : text)
      },
      (failure) => settle(callback, false, String(failure)))
    return answer
  }
}
