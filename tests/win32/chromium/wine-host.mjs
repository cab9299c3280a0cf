// What the tests of tarnwick.exe under Wine and Chromium share: where they
// leave their files, a folder of its own for each start of the host, and
// what they look for in a page.
//   TARNWICK_STAND_IN_HOST  folder of tarnwick.exe beside the stand-in loader
//   TARNWICK_POWERSHELL     the stand-in powershell.exe
//   WINEPREFIX, DISPLAY     the prefix (its server running) and the X display
import { execFile } from 'node:child_process'
import { copyFile, mkdir, rm } from 'node:fs/promises'
import { join, resolve } from 'node:path'
import { promisify } from 'node:util'

const run = promisify(execFile)
const standInHost = process.env.TARNWICK_STAND_IN_HOST
const powershell = process.env.TARNWICK_POWERSHELL

export const artefacts = resolve(process.env.E2E_ARTEFACTS ?? 'out/e2e-windows')
export const skip = (!standInHost || !powershell || !process.env.WINEPREFIX || !process.env.DISPLAY) &&
  'TARNWICK_STAND_IN_HOST, TARNWICK_POWERSHELL, WINEPREFIX and DISPLAY are needed'

/** The web view's settings as the host puts them: a tool, not a browser. */
export const hostSettings = {
  AreDevToolsEnabled: false,
  IsStatusBarEnabled: false,
  IsZoomControlEnabled: false,
  AreDefaultContextMenusEnabled: false,
  AreBrowserAcceleratorKeysEnabled: false,
  IsPinchZoomEnabled: false,
  IsSwipeNavigationEnabled: false,
}

/** A folder of its own for the host: its copy, the stand-in loader and the stand-in PowerShell beside it. */
export async function hostFolder(name) {
  const folder = join(artefacts, name, 'host')
  await rm(folder, { recursive: true, force: true })
  await mkdir(folder, { recursive: true })
  for (const file of ['tarnwick.exe', 'WebView2Loader.dll']) await copyFile(join(standInHost, file), join(folder, file))
  await copyFile(powershell, join(folder, 'powershell.exe'))
  return folder
}

/** The colour of one pixel of a PNG, as "#RRGGBB". */
export async function pixel(file, x, y) {
  const { stdout } = await run('convert', [file, '-format', `%[hex:p{${x},${y}}]`, 'info:'])
  return '#' + stdout.trim().slice(0, 6).toUpperCase()
}

/**
 * The page's layout size, whether anything reaches past it, and whether a scroll bar takes room.
 * @param {import('./driver.mjs').PageView} view
 */
export function layout(view) {
  return view.evaluate(`(() => {
    const root = document.documentElement
    return {
      width: innerWidth, height: innerHeight,
      overflows: root.scrollWidth > root.clientWidth || root.scrollHeight > root.clientHeight,
      scrollBars: root.clientWidth < innerWidth || root.clientHeight < innerHeight,
    }
  })()`)
}
