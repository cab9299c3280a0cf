// The Linux end-to-end fixture laid out on a Wine prefix's drive C:. Wine
// spells `users` and `windows\temp` in lower case, and links each profile's
// Documents, Desktop and the like to the Linux home folder, which the path
// scope refuses (it judges where a path really leads): those links become
// real folders here, as they are on Windows.
import { lstat, mkdir, readdir, rm, writeFile } from 'node:fs/promises'
import { dirname, join } from 'node:path'
import { fixture, survivors } from '../../e2e/fixture.mjs'

/** A fixture path as it lies on Wine's drive. */
export function onWineDrive(entry) {
  return entry.replace(/^Users\//, 'users/').replace(/^Windows\/TEMP\//, 'windows/temp/')
}

export const wineFixture = fixture.map(onWineDrive)
export const wineSurvivors = survivors.map(onWineDrive)

/**
 * Lays the fixture out on the drive (the prefix's drive_c), makes the profiles'
 * linked folders real, and removes the scratch file a run leaves.
 * @param {string} drive the prefix's drive_c folder
 * @param {string} user the profile the host runs as
 */
export async function prepareWineDrive(drive, user) {
  for (const entry of ['users/ann', 'users/bob', 'users/Default', 'users/desktop.ini', 'ProgramData/NVIDIA Corporation',
    'Program Files (x86)/NVIDIA Corporation', 'windows/temp']) {
    await rm(join(drive, entry), { recursive: true, force: true })
  }
  for (const entry of wineFixture) {
    const path = join(drive, entry)
    await mkdir(dirname(path), { recursive: true })
    await writeFile(path, `fixture ${entry}\n`)
  }
  for (const profile of await readdir(join(drive, 'users'))) {
    const folder = join(drive, 'users', profile)
    if (!(await lstat(folder)).isDirectory()) continue
    for (const entry of await readdir(folder)) {
      const path = join(folder, entry)
      if (!(await lstat(path)).isSymbolicLink()) continue
      await rm(path)
      await mkdir(path)
    }
  }
  await rm(cacheFolderOnDrive(drive, user), { recursive: true, force: true })
}

/** The host's cache folder (AppCache) on the drive. */
export function cacheFolderOnDrive(drive, user) {
  return join(drive, 'users', user, 'AppData', 'Local', 'com.tarnwick.application')
}

/** The same folder as the host names it. */
export function cacheFolderOnWindows(user) {
  return `C:\\users\\${user}\\AppData\\Local\\com.tarnwick.application\\`
}

/** A Linux path as Wine's drive Z: names it. */
export function windowsPath(linuxPath) {
  return 'Z:' + linuxPath.replaceAll('/', '\\')
}
