// Injected by the host at the start of every document, before the page's
// scripts: installs the bridge (`window.tarnwickBridge`) and the page-global
// API object (`window.tarnwick`) over the channel that the web view offers.
import { openChannel } from './channel.js'
import { createBridge } from './internals.js'
import * as api from './api.js'
import { takeDroppedFiles } from './drop.js'

const channel = openChannel(window)
if (channel && !window.tarnwickBridge) {
  const bridge = Object.freeze(createBridge(channel.post, console, undefined, channel.answersInReply))
  channel.listen(bridge)
  Object.defineProperty(window, 'tarnwickBridge', { value: bridge })
  Object.defineProperty(window, 'tarnwick', { value: Object.freeze({ ...api }) })
}
takeDroppedFiles(window)
