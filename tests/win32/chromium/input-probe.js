// Writes to the console what the keyboard and the mouse bring the page: each
// key pressed (but a modifier alone), with the modifiers held, the wheel, and
// a right-click's menu event. Loaded before the page's own script.
addEventListener('keydown', (event) => {
  if (['Control', 'Shift', 'Alt', 'Meta'].includes(event.key)) return
  const held = [event.ctrlKey && 'Control', event.shiftKey && 'Shift', event.altKey && 'Alt'].filter(Boolean)
  console.log(`probe key ${[...held, event.key].join('+')}`)
}, true)
addEventListener('wheel', (event) => console.log(`probe wheel${event.ctrlKey ? ' Control' : ''}`), { capture: true, passive: true })
addEventListener('contextmenu', () => console.log('probe contextmenu'), true)
