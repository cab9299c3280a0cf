// The page's side of the call bridge: every host call is one message with two
// single-use callbacks, answered exactly once by the host.

/**
 * Sends one call to the host.
 * @param {string|null} module the service module ("Shell", "Fs", "Path", "Dialog"), or null for a custom command
 * @param {string} cmd the operation's name
 * @param {Record<string, unknown>} [args] further fields of the message
 * @returns {Promise<any>} resolves with the host's answer, rejects with its error text
 */
export function call(module, cmd, args = {}) {
  return bridge().call(module, cmd, args)
}

/**
 * Registers a page callback that the host may run, and returns its handle.
 * @param {(payload: any) => void} callback
 * @param {boolean} [once] remove the callback after its first run
 * @returns {number}
 */
export function register(callback, once = false) {
  return bridge().register(callback, once)
}

function bridge() {
  const found = globalThis.tarnwickBridge
  if (!found) throw new Error('the host bridge is missing: this page must run inside Tarnwick')
  return found
}
