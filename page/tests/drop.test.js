import { describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { DROP_MESSAGE, takeDroppedFiles } from '../bridge/drop.js'

// A page global with WebView2's `chrome.webview`, recording the messages
// with file objects, and a way to raise drag events at it.
function fakeScope(webview) {
  const listeners = {}
  return {
    chrome: webview && { webview },
    addEventListener: (type, listener) => { (listeners[type] ??= []).push(listener) },
    raise(type, files) {
      const event = {
        prevented: false,
        dataTransfer: { files, dropEffect: 'none' },
        preventDefault() { this.prevented = true },
      }
      for (const listener of listeners[type] ?? []) listener(event)
      return event
    },
    listeners,
  }
}

describe('files dropped on the page under WebView2', () => {
  test('go to the host as file objects, one or several, and the page never opens them', () => {
    for (const files of [[{ name: 'a.txt' }], [{ name: 'a.txt' }, { name: 'folder' }]]) {
      const sent = []
      const scope = fakeScope({ postMessage() {}, postMessageWithAdditionalObjects: (message, objects) => sent.push([message, objects]) })
      assert.equal(takeDroppedFiles(scope), true)

      const over = scope.raise('dragover', files)
      assert.equal(over.prevented, true)
      assert.equal(over.dataTransfer.dropEffect, 'copy')
      const drop = scope.raise('drop', files)
      assert.equal(drop.prevented, true)
      assert.deepEqual(sent, [[DROP_MESSAGE, files]], `${files.length} file(s)`)
    }
  })

  test('a drop without files is cancelled and sends nothing', () => {
    const sent = []
    const scope = fakeScope({ postMessageWithAdditionalObjects: (...args) => sent.push(args) })
    takeDroppedFiles(scope)
    assert.equal(scope.raise('drop', []).prevented, true)
    assert.deepEqual(sent, [])
  })

  test('where the web view cannot pass files (WebKitGTK, an older WebView2) nothing is taken', () => {
    for (const webview of [undefined, { postMessage() {} }]) {
      const scope = fakeScope(webview)
      assert.equal(takeDroppedFiles(scope), false)
      assert.deepEqual(scope.listeners, {})
    }
  })
})
