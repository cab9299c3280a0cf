// The page side of the "Dialog" module: native message boxes, each answered
// with one boolean when the user has closed it.
import { call } from './core.js'

/**
 * @typedef {object} DialogOptions
 * @property {string} [title] the window title (the product name when absent)
 * @property {string} [type] "info", "warning" or "error"
 * @property {string} [okLabel]
 * @property {string} [cancelLabel]
 */

/** An options string serves as the title. */
function optionsOf(options) {
  if (typeof options === 'string') return { title: options }
  return options ?? {}
}

/**
 * Asks a question with two buttons, "Yes" and "No" unless labelled otherwise.
 * @param {unknown} message
 * @param {DialogOptions|string} [options]
 * @returns {Promise<boolean>} true when the first button was pressed
 */
export function ask(message, options) {
  const { title, type, okLabel, cancelLabel } = optionsOf(options)
  return call('Dialog', 'askDialog', {
    message: String(message),
    title,
    type,
    buttonLabels: [okLabel ?? 'Yes', cancelLabel ?? 'No'],
  })
}

/**
 * Shows a message with one button.
 * @param {unknown} message
 * @param {DialogOptions|string} [options]
 * @returns {Promise<boolean>} true when the button was pressed
 */
export function message(message, options) {
  const { title, type, okLabel } = optionsOf(options)
  const args = { message: String(message), title, type }
  if (okLabel !== undefined && okLabel !== null) args.buttonLabel = okLabel
  return call('Dialog', 'messageDialog', args)
}

/**
 * Asks a question with two buttons, "Ok" and "Cancel" unless labelled otherwise.
 * @param {unknown} message
 * @param {DialogOptions|string} [options]
 * @returns {Promise<boolean>} true when the first button was pressed
 */
export function confirm(message, options) {
  const { title, type, okLabel, cancelLabel } = optionsOf(options)
  return call('Dialog', 'confirmDialog', {
    message: String(message),
    title,
    type,
    buttonLabels: [okLabel ?? 'Ok', cancelLabel ?? 'Cancel'],
  })
}
