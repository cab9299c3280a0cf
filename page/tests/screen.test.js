import { test, describe } from 'node:test'
import assert from 'node:assert/strict'
import { createMainScreen, mountMainScreen, confirmationMessage } from '../screen/main-screen.js'
import { render } from '../screen/view.js'
import { playSound } from '../screen/sound.js'
import { createFakeDocument, installFakeBridge, settle } from './fakes.js'

function deferred() {
  let resolve
  let reject
  const promise = new Promise((res, rej) => { resolve = res; reject = rej })
  return { promise, resolve, reject }
}

/** A screen over a fake engine, fake dialog and fake audio. */
function makeScreen({ answers = [true], mount = null } = {}) {
  const calls = []
  const run = deferred()
  const engine = {
    handlers: {},
    setProgressHandler(fn) { calls.push('setProgressHandler'); this.handlers.progress = fn },
    setStatusHandler(fn) { calls.push('setStatusHandler'); this.handlers.status = fn },
    setSubStatusHandler(fn) { calls.push('setSubStatusHandler'); this.handlers.subStatus = fn },
    start() { calls.push('start'); return run.promise },
  }
  const sounds = []
  const asked = []
  const lines = []
  const drawn = []
  const options = {
    engine,
    draw: (description) => drawn.push(description),
    ask: (message, opts) => {
      asked.push([message, opts])
      const answer = answers.shift()
      return answer instanceof Error ? Promise.reject(answer) : answer instanceof Promise ? answer : Promise.resolve(answer)
    },
    playSound: (url) => {
      const audio = { url, paused: false, currentTime: 5, pause() { this.paused = true } }
      sounds.push(audio)
      return audio
    },
    log: (...parts) => lines.push(['log', ...parts]),
    logError: (...parts) => lines.push(['error', ...parts]),
  }
  let screen
  if (mount) {
    delete options.draw
    screen = mountMainScreen(mount, engine, options)
  } else {
    screen = createMainScreen(options)
  }
  return { screen, engine, calls, run, sounds, asked, lines, drawn }
}

/** The ids present in a view description. */
function ids(description) {
  if (typeof description === 'string') return []
  return [description.attrs.id, ...description.children.flatMap(ids)].filter(Boolean)
}

describe('the Start flow', () => {
  test('starts idle with the Start button', () => {
    const { screen, drawn } = makeScreen()
    assert.deepEqual(screen.state, { running: false, progress: 0, status: '', subStatus: '' })
    assert.equal(drawn.length, 1)
    assert.deepEqual(ids(drawn[0]), ['start'])
  })

  test('asks with the warning, the title and the labels Yes and No', async () => {
    const { screen, asked, lines, sounds } = makeScreen({ answers: [false] })
    await screen.press()
    assert.deepEqual(lines, [['log', 'Starting']])
    assert.deepEqual(sounds.map((s) => s.url), ['/sound/start.mp3'])
    assert.deepEqual(asked, [[confirmationMessage, { title: 'Tarnwick', type: 'warning', okLabel: 'Yes', cancelLabel: 'No' }]])
    assert.equal(confirmationMessage, 'The Tarnwick tool will close all other applications.\n\n'
      + 'Please save any unsaved work you may have open before continuing.\n\nAre you ready to continue?')
  })

  test('No silences and rewinds the start sound and keeps the Start button; a second press asks again', async () => {
    const { screen, asked, sounds, calls, drawn } = makeScreen({ answers: [false, false] })
    await screen.press()
    assert.equal(sounds[0].paused, true)
    assert.equal(sounds[0].currentTime, 0)
    assert.equal(screen.state.running, false)
    assert.deepEqual(ids(drawn.at(-1)), ['start'])
    assert.deepEqual(calls, [])
    await screen.press()
    assert.equal(asked.length, 2)
    assert.equal(sounds.length, 2)
    assert.equal(sounds[1].paused, true)
  })

  test('Yes shows the progress view, installs the reporters in order and starts without waiting', async () => {
    const { screen, calls, sounds, drawn } = makeScreen({ answers: [true] })
    await screen.press() // settles although the run has not finished
    assert.equal(sounds[0].paused, true)
    assert.equal(sounds[0].currentTime, 0)
    assert.equal(screen.state.running, true)
    assert.deepEqual(calls, ['setProgressHandler', 'setStatusHandler', 'setSubStatusHandler', 'start'])
    assert.deepEqual(ids(drawn.at(-1)), ['progress-area', 'status', 'sub-status', 'progress-track', 'progress-fill'])
    assert.equal(sounds.length, 1)
  })

  test('the reporters store what they receive and redraw', async () => {
    const { screen, engine, drawn } = makeScreen()
    await screen.press()
    const before = drawn.length
    engine.handlers.status('(1/23) Changing computer to performance mode...')
    engine.handlers.progress(100 / 23)
    engine.handlers.subStatus('Done Cleaning')
    assert.equal(drawn.length, before + 3)
    assert.deepEqual(screen.state, {
      running: true, progress: 100 / 23, status: '(1/23) Changing computer to performance mode...', subStatus: 'Done Cleaning',
    })
  })

  test('a completed run plays the end sound once', async () => {
    const { screen, run, sounds, lines } = makeScreen()
    await screen.press()
    run.resolve()
    await settle()
    assert.deepEqual(sounds.map((s) => s.url), ['/sound/start.mp3', '/sound/end.mp3'])
    assert.deepEqual(lines, [['log', 'Starting']])
  })

  test('a failed run writes its reason as a plain line and plays nothing', async () => {
    const { screen, run, sounds, lines } = makeScreen()
    await screen.press()
    run.reject('program not found')
    await settle()
    assert.deepEqual(sounds.map((s) => s.url), ['/sound/start.mp3'])
    assert.deepEqual(lines, [['log', 'Starting'], ['log', 'program not found']])
    assert.equal(screen.state.running, true)
  })

  test('a failed confirmation writes an error line, stays idle and lets the sound play on', async () => {
    const failure = new Error('decoding failed')
    const { screen, sounds, lines, calls } = makeScreen({ answers: [failure, false] })
    await screen.press()
    assert.deepEqual(lines, [['log', 'Starting'], ['error', failure]])
    assert.equal(sounds[0].paused, false)
    assert.equal(screen.state.running, false)
    assert.deepEqual(calls, [])
    await screen.press()
    assert.equal(sounds.length, 2)
  })

  test('a press while the confirmation is open starts nothing more', async () => {
    const answer = deferred()
    const { screen, asked, calls, sounds } = makeScreen({ answers: [answer.promise, true] })
    const first = screen.press()
    await screen.press()
    answer.resolve(true)
    await first
    await screen.press()
    assert.equal(asked.length, 1)
    assert.equal(sounds.length, 1)
    assert.deepEqual(calls.filter((c) => c === 'start'), ['start'])
  })
})

describe('the view', () => {
  test('the progress bar carries its value unrounded, for the eye and for assistive technology', () => {
    const description = render({ running: true, progress: 100 / 23, status: 's', subStatus: '' }, { onStart() {} })
    const track = find(description, 'progress-track')
    assert.equal(track.attrs.role, 'progressbar')
    assert.equal(track.attrs['aria-valuemin'], '0')
    assert.equal(track.attrs['aria-valuemax'], '100')
    assert.equal(track.attrs['aria-valuenow'], String(100 / 23))
    assert.equal(find(description, 'progress-fill').attrs.style, `width: ${100 / 23}%`)
  })

  test('the idle screen shows logo, title, tagline and Start', () => {
    const description = render({ running: false, progress: 0, status: '', subStatus: '' }, { onStart() {} })
    const [logo, title, tagline, row] = description.children
    assert.deepEqual(logo.attrs, { class: 'logo', src: '/assets/logo-530c534d.png', alt: 'Tarnwick' })
    assert.deepEqual([title.tag, title.children], ['h1', ['Tarnwick']])
    assert.deepEqual([tagline.tag, tagline.children], ['p', ['The tool used by the pros.']])
    assert.deepEqual(find(row, 'start').children, ['Start'])
  })

  function find(description, id) {
    if (typeof description === 'string') return null
    if (description.attrs.id === id) return description
    for (const child of description.children) {
      const found = find(child, id)
      if (found) return found
    }
    return null
  }
})

describe('the screen in a document', () => {
  function mounted(answers) {
    const doc = createFakeDocument()
    const container = doc.createElement('div')
    doc.body.appendChild(container)
    const screen = makeScreen({ answers, mount: container })
    return { doc, container, ...screen }
  }

  test('No keeps the very same Start button, with its focus', async () => {
    const { doc, container } = mounted([false])
    const button = container.find('start')
    assert.equal(button.textContent, 'Start')
    button.focus()
    await button.click()
    assert.equal(container.find('start'), button)
    assert.equal(doc.activeElement, button)
  })

  test('Yes replaces the button by the progress area, which takes the focus', async () => {
    const { doc, container, engine } = mounted([true])
    const button = container.find('start')
    button.focus()
    await button.click()
    assert.equal(container.find('start'), null)
    const area = container.find('progress-area')
    assert.equal(doc.activeElement, area)
    assert.equal(container.find('status').textContent, '')
    assert.equal(container.find('progress-fill').getAttribute('style'), 'width: 0%')

    const fill = container.find('progress-fill')
    engine.handlers.status('(2/23) Cleaning up Registry')
    engine.handlers.subStatus('Deleting a.tmp...')
    engine.handlers.progress((2 / 23) * 100)
    assert.equal(container.find('status').textContent, '(2/23) Cleaning up Registry')
    assert.equal(container.find('sub-status').textContent, 'Deleting a.tmp...')
    // The same fill element is kept, so its width change animates.
    assert.equal(container.find('progress-fill'), fill)
    assert.equal(fill.getAttribute('style'), `width: ${(2 / 23) * 100}%`)
    assert.equal(container.find('progress-track').getAttribute('aria-valuenow'), String((2 / 23) * 100))
    assert.equal(doc.activeElement, area)
  })
})

describe('playSound', () => {
  const element = (played) => ({ src: '', play() { played.push(this.src); return new Promise(() => {}) }, pause() {} })

  test('plays the sound from the address the loader gives, without waiting', async () => {
    const played = [], loaded = []
    const audio = element(played)
    const load = async (url) => { loaded.push(url); return 'blob:tarnwick://localhost/1' }
    const result = playSound('/sound/start.mp3', { createAudio: () => audio, load, logError: assert.fail })
    assert.equal(result, audio)
    assert.deepEqual(played, [])
    await settle()
    assert.deepEqual(loaded, ['/sound/start.mp3'])
    assert.deepEqual(played, ['blob:tarnwick://localhost/1'])
  })

  test('a sound paused before it has arrived stays silent', async () => {
    const played = []
    const audio = playSound('/sound/start.mp3', { createAudio: () => element(played), load: async () => 'blob:x', logError: assert.fail })
    audio.pause()
    audio.currentTime = 0
    await settle()
    assert.deepEqual(played, [])
  })

  test('a play interrupted by the pause is no failure', async () => {
    let rejectPlay
    const audio = { play: () => new Promise((_, reject) => { rejectPlay = reject }), pause() {} }
    const result = playSound('/sound/start.mp3', { createAudio: () => audio, load: async () => 'blob:x', logError: assert.fail })
    await settle()
    result.pause()
    rejectPlay(Object.assign(new Error('The operation was aborted.'), { name: 'AbortError' }))
    await settle()
  })

  describe('releases the address it made once the element is done with it, and only then', () => {
    // An element that records its listeners, so a test can end or fail it.
    const listening = (play = () => new Promise(() => {})) => {
      const listeners = {}
      return {
        src: '',
        play,
        pause() {},
        addEventListener(type, listener) { (listeners[type] ??= []).push(listener) },
        fire(type) { for (const listener of listeners[type] ?? []) listener({ type }) },
      }
    }
    const cases = [
      ['the sound has ended', (audio) => audio.fire('ended')],
      ['the sound failed while playing', (audio) => audio.fire('error')],
      ['the screen paused it', (audio) => { audio.pause(); audio.currentTime = 0 }],
    ]
    for (const [label, finish] of cases) {
      test(label, async () => {
        const released = []
        const audio = playSound('/sound/end.mp3', { createAudio: () => listening(), load: async () => 'blob:end', release: (a) => released.push(a), logError: assert.fail })
        await settle()
        assert.equal(audio.src, 'blob:end')
        assert.deepEqual(released, [], 'kept while playing')
        finish(audio)
        finish(audio)
        audio.fire('ended')
        assert.deepEqual(released, ['blob:end'], 'released once')
      })
    }

    test('a sound paused while the player prepares it is muted at once, and stopped and taken from the player before its address goes once play() has answered', async () => {
      const steps = []
      let started
      const element = Object.assign(listening(() => new Promise((resolve) => { started = resolve })), {
        pause() { steps.push('pause') },
        removeAttribute(name) { steps.push(`remove ${name}`); this.src = '' },
        load() { steps.push(`load ${this.src || 'nothing'}`) },
      })
      const audio = playSound('/sound/start.mp3', { createAudio: () => element, load: async () => 'blob:start', release: (a) => steps.push(`release ${a}`), logError: assert.fail })
      await settle()
      audio.pause()
      audio.currentTime = 0
      assert.equal(audio.muted, true)
      assert.deepEqual(steps, [], 'the preparing player is left alone')
      started()
      await settle()
      assert.deepEqual(steps, ['pause', 'remove src', 'load nothing', 'release blob:start'])
    })

    test('a sound paused before it arrived releases its address at once, unplayed', async () => {
      const released = []
      const audio = playSound('/sound/start.mp3', { createAudio: () => listening(), load: async () => 'blob:start', release: (a) => released.push(a), logError: assert.fail })
      audio.pause()
      await settle()
      assert.equal(audio.src, '')
      assert.deepEqual(released, ['blob:start'])
    })

    test('a sound that cannot be played releases its address', async () => {
      const released = [], errors = []
      playSound('/sound/end.mp3', { createAudio: () => listening(() => Promise.reject(new Error('NotAllowedError'))), load: async () => 'blob:end', release: (a) => released.push(a), logError: (e) => errors.push(e) })
      await settle()
      assert.deepEqual(released, ['blob:end'])
      assert.equal(errors.length, 1)
    })
  })

  const failures = [
    ['playing is refused', () => ({ play: () => Promise.reject(new Error('NotAllowedError')) }), async () => 'blob:x', true],
    ['play throws', () => ({ play() { throw new Error('no decoder') } }), async () => 'blob:x', true],
    ['the sound cannot be loaded', () => element([]), async () => { throw new TypeError('Load failed') }, true],
    ['no element can be made', () => { throw new Error('no audio') }, async () => 'blob:x', false],
  ]
  for (const [label, createAudio, load, made] of failures) {
    test(`writes an error line when ${label}`, async () => {
      const errors = []
      const result = playSound('/sound/end.mp3', { createAudio, load, logError: (e) => errors.push(e) })
      await settle()
      assert.equal(errors.length, 1)
      assert.equal(result !== null, made)
    })
  }
})

test('the page as it ships draws its screen and sends the host nothing until Start', async (t) => {
  const doc = createFakeDocument()
  const root = doc.createElement('div')
  const frames = []
  const bridge = installFakeBridge()
  Object.assign(globalThis, { document: { getElementById: (id) => (id === 'root' ? root : null) }, requestAnimationFrame: (frame) => frames.push(frame) })
  t.after(() => { bridge.remove(); delete globalThis.document; delete globalThis.requestAnimationFrame })

  await import('../main.js')
  for (const frame of frames.splice(0)) frame(0)
  await settle()
  assert.ok(root.find('start'), 'the Start button is drawn')
  assert.deepEqual(bridge.calls, [])
})
