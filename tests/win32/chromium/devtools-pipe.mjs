// The DevTools protocol over Chromium's --remote-debugging-pipe: commands go
// to the browser's fd 3, answers and events come from its fd 4, each message
// one JSON text ended by a NUL byte.
import { EventEmitter } from 'node:events'

export class DevToolsPipe extends EventEmitter {
  #nextId = 1
  /** @type {Map<number, {resolve: (result: any) => void, reject: (error: Error) => void, method: string}>} */
  #pending = new Map()
  #closed = null

  /**
   * @param {import('node:stream').Writable} commands the browser's fd 3
   * @param {import('node:stream').Readable} messages the browser's fd 4
   */
  constructor(commands, messages) {
    super()
    this.commands = commands
    let pending = Buffer.alloc(0)
    messages.on('data', (chunk) => {
      pending = Buffer.concat([pending, chunk])
      let end
      while ((end = pending.indexOf(0)) >= 0) {
        this.#take(JSON.parse(pending.subarray(0, end).toString('utf8')))
        pending = pending.subarray(end + 1)
      }
    })
    messages.on('close', () => this.#close(new Error('the browser closed its DevTools pipe')))
    commands.on('error', (error) => this.#close(error))
  }

  /**
   * Sends one command, to the browser or to an attached session, and answers its result.
   * Commands of one session are carried out in the order they are sent.
   */
  send(method, params = {}, sessionId = undefined) {
    if (this.#closed) return Promise.reject(this.#closed)
    const id = this.#nextId++
    return new Promise((resolve, reject) => {
      this.#pending.set(id, { resolve, reject, method })
      this.commands.write(JSON.stringify({ id, method, params, ...(sessionId ? { sessionId } : {}) }) + '\0')
    })
  }

  #take(message) {
    if (message.id === undefined) {
      this.emit('event', message)
      return
    }
    const waiter = this.#pending.get(message.id)
    if (!waiter) return
    this.#pending.delete(message.id)
    if (message.error) waiter.reject(new Error(`${waiter.method}: ${message.error.message}`))
    else waiter.resolve(message.result)
  }

  #close(error) {
    if (this.#closed) return
    this.#closed = error
    for (const waiter of this.#pending.values()) waiter.reject(error)
    this.#pending.clear()
    this.emit('close')
  }
}
