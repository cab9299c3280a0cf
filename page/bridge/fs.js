// The page side of the "Fs" module: every call is one message to the host,
// which fences it by its path scope.
import { call } from './core.js'

/** The well-known base folders a file or path call may be relative to. */
export const BaseDirectory = Object.freeze({
  Audio: 1,
  Cache: 2,
  Config: 3,
  Data: 4,
  LocalData: 5,
  Desktop: 6,
  Document: 7,
  Download: 8,
  Executable: 9,
  Font: 10,
  Home: 11,
  Picture: 12,
  Public: 13,
  Runtime: 14,
  Template: 15,
  Video: 16,
  Resource: 17,
  App: 18,
  Log: 19,
  Temp: 20,
  AppConfig: 21,
  AppData: 22,
  AppLocalData: 23,
  AppCache: 24,
  AppLog: 25,
})

/**
 * @typedef {object} FsOptions
 * @property {number} [dir] a BaseDirectory value the path is relative to
 * @property {boolean} [recursive]
 */

/**
 * @typedef {object} DiskEntry
 * @property {string} path
 * @property {string|null} name
 * @property {DiskEntry[]} [children] present for a folder, absent for a file
 */

/** @returns {Promise<boolean>} whether anything exists at the path */
export function exists(path, options = {}) {
  return call('Fs', 'exists', { path, options })
}

/** @returns {Promise<DiskEntry[]>} the folder's entries */
export function readDir(path, options = {}) {
  return call('Fs', 'readDir', { path, options })
}

export function removeFile(path, options = {}) {
  return call('Fs', 'removeFile', { path, options })
}

export function removeDir(path, options = {}) {
  return call('Fs', 'removeDir', { path, options })
}

/**
 * Creates or replaces a file with the given bytes.
 * @param {string} path
 * @param {Uint8Array|ArrayLike<number>} contents
 * @param {FsOptions} [options]
 */
export function writeFile(path, contents, options = {}) {
  return call('Fs', 'writeFile', { path, contents: Array.from(contents), options })
}

/**
 * Creates or replaces a file with the text, encoded as UTF-8 without a
 * byte-order mark.
 * @param {string} path
 * @param {string} text
 * @param {FsOptions} [options]
 */
export function writeTextFile(path, text, options = {}) {
  return writeFile(path, new TextEncoder().encode(String(text)), options)
}

/** @returns {Promise<string>} the file's text (it must be UTF-8) */
export function readTextFile(path, options = {}) {
  return call('Fs', 'readTextFile', { path, options })
}

/** @returns {Promise<Uint8Array>} the file's bytes */
export async function readFile(path, options = {}) {
  return Uint8Array.from(await call('Fs', 'readFile', { path, options }))
}

export function createDir(path, options = {}) {
  return call('Fs', 'createDir', { path, options })
}

export function copyFile(source, destination, options = {}) {
  return call('Fs', 'copyFile', { source, destination, options })
}

export function renameFile(oldPath, newPath, options = {}) {
  return call('Fs', 'renameFile', { oldPath, newPath, options })
}
