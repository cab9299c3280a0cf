// Drives one session of the host under a virtual display and leaves
// screenshots and the page's console log behind.
//   node tools/demo/run-demo.mjs <host executable> <drive folder> <output folder>
import { mkdir, writeFile } from 'node:fs/promises'
import { join } from 'node:path'
import { HostSession, openDisplay } from '../../tests/e2e/session.mjs'

const [executable, drive, output] = process.argv.slice(2)
await mkdir(output, { recursive: true })
await mkdir(drive, { recursive: true })

const screen = await openDisplay()
const host = await HostSession.start({ executable, display: screen.display })
try {
  await host.waitForLine(/CONSOLE LOG executable: /)
  const window = await host.windowId()
  await new Promise((resolve) => setTimeout(resolve, 500))  // let the title font arrive
  await host.screenshot(join(output, '1-idle.png'), window)
  console.log(`screenshot: ${join(output, '1-idle.png')}`)
  const ended = await host.close(window)
  console.log(`host ended with ${JSON.stringify(ended)}`)
} finally {
  host.kill()
  await writeFile(join(output, 'host.log'), host.lines.join('\n') + '\n')
  console.log(`host log: ${join(output, 'host.log')}`)
  await screen.close()
}
