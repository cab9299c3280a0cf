// The operation runner: holds the ordered list of tune-up operations and runs
// them one after another, reporting the status before and the progress after
// each one. There is one runner per page; creating it registers the catalogue.
import { execute as hostExecute } from '../bridge/shell.js'
import { registerCatalogue } from './catalogue.js'
import { log as consoleLog } from './log.js'

/**
 * @typedef {object} Operation
 * @property {string} name the status text, shown verbatim
 * @property {() => Promise<unknown>} func the action; its failure ends the run
 */

const nothing = () => {}

export class TuneUpEngine {
  /** @type {TuneUpEngine|null} the single instance, made by the first getInstance */
  static _instance = null

  /**
   * Returns the page's one runner, creating it (and so registering the
   * catalogue) on the first call.
   * @returns {TuneUpEngine}
   */
  static getInstance() {
    if (!TuneUpEngine._instance) TuneUpEngine._instance = new TuneUpEngine()
    return TuneUpEngine._instance
  }

  /**
   * @param {object} [services] what the runner reaches the outside through
   * @param {typeof hostExecute} [services.execute] runs a program through the host
   * @param {(...parts: unknown[]) => void} [services.log] writes a plain console line
   * @param {((engine: TuneUpEngine) => void)|null} [services.catalogue] registers the operations; null for an empty runner
   */
  constructor({ execute = hostExecute, log = consoleLog, catalogue = registerCatalogue } = {}) {
    /** @type {Operation[]} */
    this.operations = []
    /** @type {(percent: number) => void} */
    this.progressHandler = nothing
    /** @type {(text: string) => void} */
    this.statusHandler = nothing
    /** @type {(text: string) => void} */
    this.subStatusHandler = nothing
    this._execute = execute
    this._log = log
    if (catalogue) catalogue(this)
  }

  /**
   * Appends an operation to the run list.
   * @param {string} name
   * @param {() => Promise<unknown>} func
   */
  addOperation(name, func) {
    this.operations.push({ name, func })
  }

  /** @param {(percent: number) => void} handler */
  setProgressHandler(handler) {
    this.progressHandler = handler
  }

  /** @param {(text: string) => void} handler */
  setStatusHandler(handler) {
    this.statusHandler = handler
  }

  /** @param {(text: string) => void} handler */
  setSubStatusHandler(handler) {
    this.subStatusHandler = handler
  }

  /**
   * Runs every operation in list order. Fails at once with the first
   * operation's failure; the failing operation gets no progress report and
   * the later ones do not run. The reporters are read afresh at each report.
   */
  async start() {
    for (let index = 0; index < this.operations.length; index++) {
      const operation = this.operations[index]
      const position = index + 1
      const count = this.operations.length
      if (this.statusHandler) this.statusHandler(`(${position}/${count}) ${operation.name}`)
      await operation.func()
      if (this.progressHandler) {
        const percent = (position / count) * 100
        this._log('Progress', percent)
        this.progressHandler(percent)
      }
    }
  }

  /**
   * Runs one PowerShell command line to its end and logs its CommandResult.
   * The outcome is not examined: a command that fails inside PowerShell
   * counts as done. Fails when the host cannot run it or reports an error
   * event while it runs.
   * @param {string} text passed unchanged as the one argument after "-Command"
   */
  async executePowershellCommand(text) {
    const result = await this._execute('powershell', ['-Command', text])
    this._log(result)
  }
}
