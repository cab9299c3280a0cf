// The page side of the "Shell" module: runs an admitted program through the
// host and collects the output events of that run into one CommandResult.
import { call, register } from './core.js'

/**
 * @typedef {object} CommandResult
 * @property {number|null} code the exit code
 * @property {number|null} signal null on Windows
 * @property {string} stdout the standard-output lines in arrival order, joined with "\n"
 * @property {string} stderr the standard-error lines, joined the same way
 */

/**
 * Runs a program of the host's program scope to its end.
 *
 * Resolves with the CommandResult when the host reports "Terminated"; rejects
 * with the payload of the first "Error" event, or with the host's error text
 * when the call itself fails. Whatever settles the promise first wins; later
 * events change nothing (the child is not killed and runs to its end).
 * @param {string} program the scope name of the program
 * @param {string[]|string} [args]
 * @param {object} [options] sidecar, cwd, env, encoding
 * @returns {Promise<CommandResult>}
 */
export function execute(program, args = [], options = {}) {
  return new Promise((resolve, reject) => {
    const stdout = []
    const stderr = []
    let settled = false
    const settle = (outcome, value) => {
      if (settled) return
      settled = true
      outcome(value)
    }

    const onEventFn = register((message) => {
      if (settled || !message) return
      const { event, payload } = message
      if (event === 'Stdout') stdout.push(payload)
      else if (event === 'Stderr') stderr.push(payload)
      else if (event === 'Error') settle(reject, payload)
      else if (event === 'Terminated') {
        settle(resolve, {
          code: payload?.code ?? null,
          signal: payload?.signal ?? null,
          stdout: stdout.join('\n'),
          stderr: stderr.join('\n'),
        })
      }
    })

    call('Shell', 'execute', { program, args, options, onEventFn })
      .catch((failure) => settle(reject, failure))
  })
}

/**
 * Writes to the standard input of a running child.
 * @param {number} pid
 * @param {string|number[]} buffer
 */
export function stdinWrite(pid, buffer) {
  return call('Shell', 'stdinWrite', { pid, buffer })
}

/**
 * Ends a running child.
 * @param {number} pid
 */
export function killChild(pid) {
  return call('Shell', 'killChild', { pid })
}

/**
 * Hands a web or mail address to the system's default handler, or to the
 * program named by `openWith`.
 * @param {string} path
 * @param {string} [openWith]
 */
export function open(path, openWith) {
  return call('Shell', 'open', { path, with: openWith })
}
