// The screen's view: a pure description of what is shown for a screen state,
// and a small applier that brings the document in line with a description,
// keeping every element that is still wanted (so focus stays where it is and
// the progress bar's width change animates).

export const logoAddress = '/assets/logo-530c534d.png'

/**
 * @typedef {object} ScreenState
 * @property {boolean} running
 * @property {number} progress the last percentage reported, unrounded
 * @property {string} status
 * @property {string} subStatus
 */

/**
 * @typedef {object} Description
 * @property {string} tag
 * @property {string} [key] a different key makes a new element
 * @property {Record<string, string>} attrs
 * @property {Record<string, Function>} on event handlers by event name
 * @property {boolean} focus give the element keyboard focus when it is created
 * @property {(Description|string)[]} children
 */

/** @returns {Description} */
export function h(tag, { key, on = {}, focus = false, ...attrs } = {}, children = []) {
  return { tag, key, attrs, on, focus, children }
}

/**
 * What the screen shows for a state.
 * @param {ScreenState} state
 * @param {{onStart: () => void}} actions
 * @returns {Description}
 */
export function render(state, { onStart }) {
  return h('div', { class: 'screen' }, [
    h('img', { class: 'logo', src: logoAddress, alt: 'Tarnwick' }),
    h('h1', { class: 'title' }, ['Tarnwick']),
    h('p', { class: 'tagline' }, ['The tool used by the pros.']),
    state.running ? progressArea(state) : startRow(onStart),
  ])
}

function startRow(onStart) {
  return h('div', { key: 'idle', class: 'start-row' }, [
    h('button', { id: 'start', class: 'start-button', type: 'button', on: { click: onStart } }, ['Start']),
  ])
}

function progressArea({ progress, status, subStatus }) {
  const percent = Number.isFinite(progress) ? Math.min(Math.max(progress, 0), 100) : 0
  return h('div', { key: 'running', id: 'progress-area', class: 'progress-area', tabindex: '-1', focus: true }, [
    h('h2', { id: 'status', class: 'status', 'aria-live': 'polite' }, [status]),
    h('h3', { id: 'sub-status', class: 'sub-status' }, [subStatus]),
    h('div', {
      id: 'progress-track',
      class: 'progress-track',
      role: 'progressbar',
      'aria-label': 'Tune-up progress',
      'aria-valuemin': '0',
      'aria-valuemax': '100',
      'aria-valuenow': String(percent),
      'aria-valuetext': `${Math.round(percent)}%`,
    }, [
      h('div', { id: 'progress-fill', class: 'progress-fill', style: `width: ${percent}%` }),
    ]),
  ])
}

/**
 * Creates an applier that draws descriptions into a container element.
 * @param {Element} container
 * @param {Document} [doc]
 * @returns {(description: Description) => void}
 */
export function createRenderer(container, doc = container.ownerDocument) {
  let current = null
  let node = null

  return function draw(next) {
    const toFocus = []
    if (current === null) {
      node = create(next, doc, toFocus)
      container.appendChild(node)
    } else {
      node = update(container, node, current, next, doc, toFocus)
    }
    current = next
    for (const element of toFocus) element.focus()
  }
}

function create(description, doc, toFocus) {
  if (typeof description === 'string') return doc.createTextNode(description)
  const element = doc.createElement(description.tag)
  for (const [name, value] of Object.entries(description.attrs)) element.setAttribute(name, value)
  for (const [event, handler] of Object.entries(description.on)) element['on' + event] = handler
  for (const child of description.children) element.appendChild(create(child, doc, toFocus))
  if (description.focus) toFocus.push(element)
  return element
}

function sameKind(a, b) {
  if (typeof a === 'string' || typeof b === 'string') return typeof a === typeof b
  return a.tag === b.tag && a.key === b.key
}

function update(parent, node, previous, next, doc, toFocus) {
  if (!sameKind(previous, next)) {
    const replacement = create(next, doc, toFocus)
    parent.replaceChild(replacement, node)
    return replacement
  }
  if (typeof next === 'string') {
    if (next !== previous) node.textContent = next
    return node
  }
  for (const name of Object.keys(previous.attrs)) {
    if (!(name in next.attrs)) node.removeAttribute(name)
  }
  for (const [name, value] of Object.entries(next.attrs)) {
    if (previous.attrs[name] !== value) node.setAttribute(name, value)
  }
  for (const name of Object.keys(previous.on)) {
    if (!(name in next.on)) node['on' + name] = null
  }
  for (const [event, handler] of Object.entries(next.on)) node['on' + event] = handler

  const children = Array.from(node.childNodes)
  const count = Math.max(previous.children.length, next.children.length)
  for (let index = 0; index < count; index++) {
    const before = previous.children[index]
    const after = next.children[index]
    if (after === undefined) node.removeChild(children[index])
    else if (before === undefined) node.appendChild(create(after, doc, toFocus))
    else update(node, children[index], before, after, doc, toFocus)
  }
  return node
}
