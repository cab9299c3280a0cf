// The page's colour scheme follows the desktop: the settings portal's
// colour-scheme preference, read at start-up and followed as it changes, and
// GTK's own dark-theme setting where the portal states no preference or no
// portal answers. Each test runs its own session bus, so nothing of the
// machine's desktop takes part.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { spawn } from 'node:child_process'
import { mkdtemp, mkdir, rm, writeFile } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { HostSession, openDisplay, waitFor } from './session.mjs'

const executable = process.env.TARNWICK_OBSERVED
const portalProgram = process.env.STAND_IN_PORTAL
const skip = (!executable || !portalProgram) && 'TARNWICK_OBSERVED and STAND_IN_PORTAL are needed'

// A session bus of the test's own, without service activation: only what the
// test starts on it answers.
const busConfig = `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`

/** Collects a child's output lines and waits for one matching a pattern. */
function follow(child) {
  const lines = []
  const waiters = []
  let pending = ''
  child.stdout.setEncoding('utf8')
  child.stdout.on('data', (chunk) => {
    pending += chunk
    let end
    while ((end = pending.indexOf('\n')) >= 0) {
      const line = pending.slice(0, end)
      pending = pending.slice(end + 1)
      lines.push(line)
      for (const waiter of waiters.splice(0)) if (!waiter(line)) waiters.push(waiter)
    }
  })
  return (pattern, timeoutMs = 30000) => new Promise((resolve, reject) => {
    const seen = lines.find((line) => pattern.test(line))
    if (seen) return resolve(seen)
    const timer = setTimeout(() => reject(new Error(`no line matching ${pattern}; output:\n${lines.join('\n')}`)), timeoutMs)
    waiters.push((line) => pattern.test(line) && (clearTimeout(timer), resolve(line), true))
  })
}

/**
 * Starts a private session bus and a host on it, with GTK's settings asking
 * for the dark theme; with `portal`, a stand-in portal answering that value.
 */
async function start(t, portal) {
  const folder = await mkdtemp(join(tmpdir(), 'tarnwick-colour-'))
  await writeFile(join(folder, 'bus.conf'), busConfig)
  await mkdir(join(folder, 'config', 'gtk-3.0'), { recursive: true })
  await writeFile(join(folder, 'config', 'gtk-3.0', 'settings.ini'), '[Settings]\ngtk-application-prefer-dark-theme=1\n')

  const bus = spawn('dbus-daemon', [`--config-file=${join(folder, 'bus.conf')}`, '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'inherit'] })
  const address = (await follow(bus)(/^unix:/)).trim()
  const env = { DBUS_SESSION_BUS_ADDRESS: address, XDG_CONFIG_HOME: join(folder, 'config') }
  let stand = null
  if (portal !== undefined) {
    stand = spawn(portalProgram, [String(portal)], { env: { ...process.env, ...env }, stdio: ['pipe', 'pipe', 'inherit'] })
    stand.waitFor = follow(stand)
    await stand.waitFor(/^portal ready$/)
  }
  const screen = await openDisplay()
  const host = await HostSession.start({ executable, display: screen.display, env })
  t.after(async () => {
    host.kill()
    await host.exited
    await screen.close()
    stand?.kill()
    bus.kill()
    await rm(folder, { recursive: true, force: true })
  })
  await host.waitForLine(/CONSOLE LOG page ready: /)
  return { host, portal: stand }
}

const schemeLine = (scheme) => new RegExp(`CONSOLE LOG probe colour scheme ${scheme}$`)
const schemes = (host) => host.consoleLines().filter((line) => line.startsWith('probe colour scheme ')).map((line) => line.slice(20))

/** The colour schemes the page reports after the first `seen`, once there is a new one. */
async function nextSchemes(host, seen, timeoutMs = 30000) {
  await waitFor(() => schemes(host).length > seen, 'a new colour scheme', timeoutMs)
    .catch(() => { throw new Error(`the page reported no new colour scheme; it saw ${schemes(host).join(', ')}`) })
  return schemes(host).slice(seen)
}

test('the portal\'s preference wins over GTK\'s, is followed as it changes, and hands back to GTK without one', { skip }, async (t) => {
  const { host, portal } = await start(t, 2)  // prefer light, though GTK asks for dark
  await host.waitForLine(schemeLine('light'))
  const steps = [[1, 'dark'], [2, 'light'], [0, 'dark']]  // 0: no preference, GTK's dark setting stands
  for (const [value, scheme] of steps) {
    const seen = schemes(host).length
    portal.stdin.write(`${value}\n`)
    await portal.waitFor(new RegExp(`^portal set ${value}$`))
    assert.deepEqual(await nextSchemes(host, seen), [scheme], `after ${value}`)
  }
  assert.deepEqual(await host.close(await host.windowId()), { code: 0, signal: null })
})

test('without a portal on the bus GTK\'s dark setting decides', { skip }, async (t) => {
  const { host } = await start(t)
  await host.waitForLine(schemeLine('dark'))
  assert.deepEqual(schemes(host), ['dark'])
  assert.deepEqual(await host.close(await host.windowId()), { code: 0, signal: null })
})
