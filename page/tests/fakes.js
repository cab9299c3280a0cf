// Shared test fakes: a host bridge, a console capture and a minimal document.
import { setLogTarget } from '../engine/log.js'

/**
 * Installs a fake host bridge on globalThis. `answer(module, cmd, args)` gives
 * the host's answer (a value, or a promise; a rejected promise is a failure).
 */
export function installFakeBridge(answer = () => null) {
  const calls = []
  const callbacks = new Map()
  let nextId = 1
  globalThis.tarnwickBridge = {
    call(module, cmd, args) {
      calls.push({ module, cmd, args })
      return Promise.resolve().then(() => answer(module, cmd, args))
    },
    register(fn, once) {
      const id = nextId++
      callbacks.set(id, { fn, once })
      return id
    },
  }
  return {
    calls,
    /** Runs a registered page callback as the host would. */
    emit(id, payload) {
      const entry = callbacks.get(id)
      if (!entry) throw new Error(`no callback ${id}`)
      if (entry.once) callbacks.delete(id)
      entry.fn(payload)
    },
    callbacks,
    remove() {
      delete globalThis.tarnwickBridge
    },
  }
}

/** Captures the page's console lines until `restore` is called. */
export function captureLog() {
  const lines = []
  const previous = setLogTarget({
    log: (line) => lines.push(['log', line]),
    error: (line) => lines.push(['error', line]),
  })
  return { lines, restore: () => setLogTarget(previous) }
}

/** Waits until every promise callback queued so far has run. */
export function settle() {
  return new Promise((resolve) => setImmediate(resolve))
}

/** A minimal document: enough for the screen's applier. */
export function createFakeDocument() {
  const doc = { activeElement: null }

  class FakeNode {
    constructor() {
      this.childNodes = []
      this.parentNode = null
      this.ownerDocument = doc
    }
    appendChild(child) {
      child.parentNode?.removeChild(child)
      this.childNodes.push(child)
      child.parentNode = this
      return child
    }
    removeChild(child) {
      const index = this.childNodes.indexOf(child)
      if (index < 0) throw new Error('not a child')
      this.childNodes.splice(index, 1)
      child.parentNode = null
      if (contains(child, doc.activeElement)) doc.activeElement = null
      return child
    }
    replaceChild(replacement, child) {
      const index = this.childNodes.indexOf(child)
      if (index < 0) throw new Error('not a child')
      this.removeChild(child)
      this.childNodes.splice(index, 0, replacement)
      replacement.parentNode = this
      return child
    }
  }

  class FakeText extends FakeNode {
    constructor(text) {
      super()
      this.data = text
    }
    get textContent() { return this.data }
    set textContent(text) { this.data = String(text) }
  }

  class FakeElement extends FakeNode {
    constructor(tag) {
      super()
      this.tagName = tag.toUpperCase()
      this.attributes = new Map()
    }
    setAttribute(name, value) { this.attributes.set(name, String(value)) }
    getAttribute(name) { return this.attributes.has(name) ? this.attributes.get(name) : null }
    removeAttribute(name) { this.attributes.delete(name) }
    get id() { return this.getAttribute('id') ?? '' }
    get textContent() { return this.childNodes.map((child) => child.textContent).join('') }
    focus() { doc.activeElement = this }
    click() { return this.onclick?.({ type: 'click', target: this }) }
    /** Finds a descendant by id. */
    find(id) {
      for (const child of this.childNodes) {
        if (!(child instanceof FakeElement)) continue
        if (child.id === id) return child
        const found = child.find(id)
        if (found) return found
      }
      return null
    }
  }

  function contains(ancestor, node) {
    for (let at = node; at; at = at.parentNode) if (at === ancestor) return true
    return false
  }

  doc.createElement = (tag) => new FakeElement(tag)
  doc.createTextNode = (text) => new FakeText(text)
  doc.body = new FakeElement('body')
  return doc
}
