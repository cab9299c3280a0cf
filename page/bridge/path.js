// The page side of the "Path" module.
import { call } from './core.js'
import { BaseDirectory } from './fs.js'

/** The path separator of the host's system (Windows). */
export const sep = '\\'

/**
 * Turns a path relative to a base folder into a full path. With the empty
 * path the answer is the base folder followed by a separator.
 * @param {string} path
 * @param {number} [directory] a BaseDirectory value
 * @returns {Promise<string>}
 */
export function resolvePath(path, directory) {
  return call('Path', 'resolvePath', { path, directory })
}

/** @returns {Promise<string>} the application's cache folder, with a trailing separator */
export function appCacheDir() {
  return resolvePath('', BaseDirectory.AppCache)
}

export function resolve(...paths) {
  return call('Path', 'resolve', { paths })
}

export function normalize(path) {
  return call('Path', 'normalize', { path })
}

export function join(...paths) {
  return call('Path', 'join', { paths })
}

export function dirname(path) {
  return call('Path', 'dirname', { path })
}

export function extname(path) {
  return call('Path', 'extname', { path })
}

export function basename(path, ext) {
  return call('Path', 'basename', { path, ext })
}

export function isAbsolute(path) {
  return call('Path', 'isAbsolute', { path })
}
