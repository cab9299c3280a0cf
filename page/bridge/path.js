// The page side of the "Path" module.
import { invoke } from './core.js'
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
  return invoke('Path', 'resolvePath', { path, directory })
}

/** @returns {Promise<string>} the application's cache folder, with a trailing separator */
export function appCacheDir() {
  return resolvePath('', BaseDirectory.AppCache)
}

export function resolve(...paths) {
  return invoke('Path', 'resolve', { paths })
}

export function normalize(path) {
  return invoke('Path', 'normalize', { path })
}

export function join(...paths) {
  return invoke('Path', 'join', { paths })
}

export function dirname(path) {
  return invoke('Path', 'dirname', { path })
}

export function extname(path) {
  return invoke('Path', 'extname', { path })
}

export function basename(path, ext) {
  return invoke('Path', 'basename', { path, ext })
}

export function isAbsolute(path) {
  return invoke('Path', 'isAbsolute', { path })
}
