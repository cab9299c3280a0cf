// The main window closed in the very turn of the main loop that opens a
// message box for the page: the box finds the window gone and is not shown,
// GTK raises no assertion, and the program ends with status 0.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { execFile } from 'node:child_process'
import { openDisplay } from './session.mjs'

const program = process.env.CLOSE_DURING_BOX
const skip = !program && 'CLOSE_DURING_BOX is needed'

test('a box asked for as the window closes is not shown, and nothing asserts', { skip }, async (t) => {
  const screen = await openDisplay()
  t.after(() => screen.close())
  const ended = await new Promise((resolve) => {
    execFile(program, [], { env: { ...process.env, DISPLAY: screen.display, G_DEBUG: 'fatal-criticals', NO_AT_BRIDGE: '1' }, timeout: 60000 },
      (error, stdout, stderr) => resolve({ code: error ? error.code ?? null : 0, signal: error?.signal ?? null, stdout, stderr }))
  })
  assert.deepEqual(ended, { code: 0, signal: null, stdout: 'box not shown\n', stderr: '' })
})
