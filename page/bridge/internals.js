// The bridge's machinery, installed once per document by the script that the
// host injects before the page's own scripts.

/**
 * Draws the identity of one document: every call carries it, and every
 * answer and event the host sends back names it, so that what was meant for
 * a document that has since been replaced is recognised here, whatever the
 * host knew when it sent it.
 * @param {{ getRandomValues: (array: Uint32Array) => Uint32Array }} [random]
 * @returns {string} 32 hexadecimal digits
 */
export function drawDocumentToken(random = globalThis.crypto) {
  return Array.from(random.getRandomValues(new Uint32Array(4)), (word) => word.toString(16).padStart(8, '0')).join('')
}

/**
 * Creates the bridge over a message channel.
 * @param {(text: string) => Promise<string|null|undefined>} post sends one message text; resolves with the
 *   host's reply: the JSON text of `{ document, ok, value }` or `{ document, ok, error }`, or nothing when the
 *   answer comes later as a message
 * @param {Console} [log] where a dropped answer or event is reported
 * @param {string} [document] this document's token
 * @param {boolean} [answersInReply] the channel's reply carries each answer (WebKit's): a call then awaits its
 *   reply alone, and waits for a message only when the reply brings no answer for this document
 */
export function createBridge(post, log = console, document = drawDocumentToken(), answersInReply = false) {
  /** @type {Map<number, (payload: any) => void>} the page's registered callbacks */
  const callbacks = new Map()
  // The calls awaiting their answer, by their result handle; a call's failure
  // handle is always the next number, so one entry stands for both.
  /** @type {Map<number, { resolve: (value: any) => void, reject: (text: any) => void }>} */
  const calls = new Map()
  // Handles need only be unique within this document: what the host sends
  // for another document names that document's token and is dropped here.
  let nextId = 1

  return { call, register, run, answer }

  function register(callback, once = false) {
    const id = nextId++
    callbacks.set(id, once ? (payload) => { callbacks.delete(id); callback(payload) } : callback)
    return id
  }

  // Runs a registered callback for the host (a streaming call's event), when
  // the host sent it for this document. A handle that is gone (an event
  // after its run was dropped) changes nothing.
  function run(id, payload, from) {
    if (from !== document) {
      log.warn(`event for callback ${id} arrived after the page was replaced; dropped`)
      return
    }
    const callback = callbacks.get(id)
    if (callback) return callback(payload)
    log.warn(`callback ${id} does not exist in this page; dropped`)
  }

  // Answers the call of result handle `id` with the host's reply
  // `{ document, ok, value }` or `{ document, ok, error }`, once.
  function answer(id, reply, from = reply?.document) {
    if (from !== document) {
      log.warn(`answer for call ${id} arrived after the page was replaced; dropped`)
      return
    }
    const pending = calls.get(id)
    if (!pending) {
      log.warn(`callback ${id} does not exist in this page; dropped`)
      return
    }
    calls.delete(id)
    if (reply.ok) pending.resolve(reply.value)
    else pending.reject(reply.error)
  }

  // The call's entry, awaiting its answer by message.
  function awaitMessage(callback) {
    return new Promise((resolve, reject) => calls.set(callback, { resolve, reject }))
  }

  // The call's answer from its reply: its value, its error thrown, or, when
  // the reply is for another document, the answer by message still to come.
  function settle(callback, reply) {
    if (reply.document !== document) {
      log.warn(`answer for call ${callback} arrived after the page was replaced; dropped`)
      return awaitMessage(callback)
    }
    if (reply.ok) return reply.value
    throw reply.error
  }

  function call(module, cmd, args = {}) {
    const callback = nextId
    nextId += 2
    const message = { ...args, cmd, callback, error: callback + 1, document }
    if (module !== null && module !== undefined) message.module = module
    // The reply is the answer's JSON text: one string crosses from the host
    // to the page far faster than the object it spells.
    const text = JSON.stringify(message)
    if (answersInReply) {
      // One promise step from the reply to the caller, and no entry to keep:
      // a round trip is mostly the host's and the web view's own.
      return post(text).then(
        (reply) => (reply ? settle(callback, JSON.parse(reply)) : awaitMessage(callback)),
        (failure) => { throw String(failure) })
    }
    const answered = awaitMessage(callback)
    post(text).then(
      (reply) => {
        if (reply) answer(callback, JSON.parse(reply))
        // else answered later, by message
      },
      (failure) => answer(callback, { ok: false, error: String(failure) }, document))
    return answered
  }
}
