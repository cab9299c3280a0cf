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
 * @param {(text: string) => Promise<any>} post sends one message text; its promise is the answer or, when
 *   the answer comes as a message, settles when the text has gone
 * @param {Console} [log] where a dropped answer or event is reported
 * @param {string} [document] this document's token
 * @param {boolean} [answersInReply] the promise of a posted message is the call's answer, resolved with its
 *   value or rejected with its error text (WebKit's reply); else the answer comes as a message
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

  function call(module, cmd, args = {}) {
    const callback = nextId
    nextId += 2
    const message = { ...args, cmd, callback, error: callback + 1, document }
    if (module !== null && module !== undefined) message.module = module
    const text = JSON.stringify(message)
    // The channel's own promise is the answer: a round trip is then mostly
    // the host's and the web view's own.
    if (answersInReply) return post(text)
    const answered = awaitMessage(callback)
    post(text).catch((failure) => answer(callback, { ok: false, error: String(failure) }, document))
    return answered
  }
}
