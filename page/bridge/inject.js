// Injected by the host at the start of every document, before the page's
// scripts: installs the bridge and the page-global API object.
import { createInternals } from './internals.js'
import * as api from './api.js'

const channel = window.webkit?.messageHandlers?.tarnwick
if (channel && !window.__TARNWICK_INTERNALS__) {
  Object.defineProperty(window, '__TARNWICK_INTERNALS__', {
    value: Object.freeze(createInternals((text) => channel.postMessage(text))),
  })
  Object.defineProperty(window, '__TARNWICK__', { value: Object.freeze({ ...api }) })
}
