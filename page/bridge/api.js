// The page-side functions of every built-in module, as the page-global API
// object offers them: flat, and grouped by module.
export { call, register } from './core.js'
export * from './shell.js'
export * from './fs.js'
export * from './path.js'
export * from './dialog.js'
export * as shell from './shell.js'
export * as fs from './fs.js'
export * as path from './path.js'
export * as dialog from './dialog.js'
