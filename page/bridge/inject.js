// Injected by the host at the start of every document, before the page's
// scripts: installs the bridge (`window.tarnwickBridge`) and the page-global
// API object (`window.tarnwick`).
import { createBridge } from './internals.js'
import * as api from './api.js'

const channel = window.webkit?.messageHandlers?.tarnwick
if (channel && !window.tarnwickBridge) {
  Object.defineProperty(window, 'tarnwickBridge', {
    value: Object.freeze(createBridge((text) => channel.postMessage(text))),
  })
  Object.defineProperty(window, 'tarnwick', { value: Object.freeze({ ...api }) })
}
