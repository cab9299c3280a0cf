// The page's console: plain lines (command results, "Progress" values,
// deleted paths, the import command) and error lines (caught failures).
// Every record is written as one line of text, so that whatever captures the
// console keeps a faithful copy: objects such as a CommandResult are written
// as JSON, errors as their name and message.

let target = {
  log: (line) => console.log(line),
  error: (line) => console.error(line),
}

/**
 * Replaces where the lines go (tests capture them); returns the previous target.
 * @param {{log: (line: string) => void, error: (line: string) => void}} next
 */
export function setLogTarget(next) {
  const previous = target
  target = next
  return previous
}

/** Writes a plain line made of the parts, separated by blanks. */
export function log(...parts) {
  target.log(line(parts))
}

/** Writes an error line made of the parts, separated by blanks. */
export function logError(...parts) {
  target.error(line(parts))
}

/** Renders the parts of one record as one line. */
export function line(parts) {
  return parts.map(render).join(' ')
}

/**
 * Renders one value as text: strings as they are, errors as name and message,
 * objects as JSON.
 * @param {unknown} value
 * @returns {string}
 */
export function render(value) {
  if (typeof value === 'string') return value
  if (value instanceof Error) return `${value.name}: ${value.message}`
  if (value === null || typeof value !== 'object') return String(value)
  try {
    return JSON.stringify(value)
  } catch {
    return String(value)
  }
}
