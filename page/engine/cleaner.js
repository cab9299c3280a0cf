// The temporary-file cleaner: deletes temporary and cache files in every user
// profile, in the NVIDIA driver's folders and in the Windows temporary folder,
// announcing each step on the sub-status line. It reaches the file system only
// through the host's file services.
import { exists, readDir, removeFile, removeDir } from '../bridge/fs.js'
import { log, logError } from './log.js'

/** Folder names under C:\Users that are never cleaned (compared exactly). */
export const excludedProfiles = Object.freeze(['All Users', 'Default User', 'Default', 'Public'])

/** Folders emptied in every profile, appended directly to the profile's path. */
export const profileCachePaths = Object.freeze([
  '\\AppData\\LocalLow\\Sun\\Java\\',
  '\\AppData\\Local\\Google\\Chrome\\User Data\\Default\\JumpListIconsOld',
  '\\AppData\\Local\\Google\\Chrome\\User Data\\Default\\JumpListIcons',
  '\\AppData\\Local\\Google\\Chrome\\User Data\\Default\\Media Cache',
  '\\AppData\\Local\\Google\\Chrome\\User Data\\Default\\Media History',
  '\\AppData\\Local\\Google\\Chrome\\User Data\\Default\\Service Worker\\CacheStorage',
  '\\AppData\\Local\\Google\\Chrome\\User Data\\Default\\Service Worker\\ScriptCache',
  '\\AppData\\Local\\Microsoft\\Internet Explorer\\Recovery',
  '\\AppData\\Local\\Microsoft\\Terminal Server Client\\Cache',
  '\\AppData\\Local\\Microsoft\\Windows\\Caches',
  '\\AppData\\Local\\Microsoft\\Windows\\Explorer',
  '\\AppData\\Local\\Microsoft\\Windows\\History\\low',
  '\\AppData\\Local\\Microsoft\\Windows\\INetCache',
  '\\AppData\\Local\\Microsoft\\Windows\\Temporary Internet Files',
  '\\AppData\\Local\\Microsoft\\Windows\\WER\\ReportArchive',
  '\\AppData\\Local\\Microsoft\\Windows\\WER\\ReportQueue',
  '\\AppData\\Local\\Microsoft\\Windows\\WebCache',
  '\\AppData\\Local\\Temp',
  '\\AppData\\Roaming\\Adobe\\Flash Player',
  '\\AppData\\Roaming\\Macromedia\\Flash Player',
  '\\AppData\\Roaming\\Microsoft\\Windows\\Recent',
  '\\Recent',
])

export const usersFolder = 'C:\\Users'
export const nvidiaCacheFolder = 'C:\\ProgramData\\NVIDIA Corporation\\NV_Cache'
export const nvidiaInstallerFolders = Object.freeze([
  'C:\\Program Files (x86)\\NVIDIA Corporation\\Installer',
  'C:\\Program Files (x86)\\NVIDIA Corporation\\Installer2',
  'C:\\Program Files (x86)\\NVIDIA Corporation\\Downloader',
])
export const windowsTempFolder = 'C:\\Windows\\TEMP'

const sep = '\\'

/**
 * Completes after the given time.
 * @param {number} [milliseconds]
 */
export function delay(milliseconds = 1000) {
  return new Promise((resolve) => setTimeout(resolve, milliseconds))
}

/**
 * What the cleaner reaches the outside through; tests replace the members.
 */
export const services = {
  exists,
  readDir,
  removeFile,
  removeDir,
  delay: (milliseconds) => delay(milliseconds),
  log,
  logError,
}

/** A listing entry is a folder when it carries a `children` list. */
function isFolder(entry) {
  return entry.children !== undefined && entry.children !== null
}

/**
 * Whether a listed name names an entry directly inside the listed folder: no
 * separator, no drive or stream colon, no control character, and not a name
 * that Windows reads as "." or "..".
 * @param {unknown} name
 */
export function isPlainName(name) {
  if (typeof name !== 'string' || name === '') return false
  if (/[\\/:\u0000-\u001f]/.test(name)) return false
  return !/^[. ]+$/.test(name)
}

/** The path of a listed name inside a folder, joined as the host joins it. */
export function childPath(folder, name) {
  return /[\\/]$/.test(folder) ? folder + name : folder + sep + name
}

/**
 * Lists a folder for cleaning: nothing when it does not exist (a refused
 * existence test is not caught), nothing when it cannot be listed.
 */
async function listIfPresent(folder) {
  if (!(await services.exists(folder))) return []
  try {
    return await services.readDir(folder)
  } catch {
    return []
  }
}

/**
 * The path to act on for a listed entry, or null when the entry does not lie
 * directly in the folder (a name with separators or dots, or a path that is
 * not the folder joined with the name); such an entry is left alone.
 */
function pathInside(folder, entry, { trustEntryPath }) {
  if (!isPlainName(entry.name)) {
    services.logError(`skipped an entry of ${folder} with an unusable name: ${JSON.stringify(entry.name)}`)
    return null
  }
  const path = childPath(folder, entry.name)
  if (trustEntryPath && entry.path !== path) {
    services.logError(`skipped an entry of ${folder} whose path lies elsewhere: ${JSON.stringify(entry.path)}`)
    return null
  }
  return path
}

/**
 * The cleaner's entry point: user profiles, NVIDIA folders, the Windows
 * temporary folder, each announced on the sub-status line.
 * @param {(text: string) => void} report the sub-status reporter
 */
export async function cleanTemporaryFiles(report) {
  report('Cleaning User Temporary Files...')
  await cleanUserProfiles(report)
  report('Cleaning NVIDIA Temporary Files...')
  await cleanNvidiaCaches(report)
  report('Cleaning Windows Temporary Files...')
  await emptyDirectory(report, windowsTempFolder, true)
  report('Done Cleaning')
}

/**
 * Cleans every profile folder under C:\Users except the excluded ones. A
 * failed listing of C:\Users is not caught.
 * @param {(text: string) => void} report
 */
export async function cleanUserProfiles(report) {
  const entries = await services.readDir(usersFolder)
  for (const entry of entries) {
    if (!isFolder(entry) || !entry.name || excludedProfiles.includes(entry.name)) continue
    const profile = pathInside(usersFolder, entry, { trustEntryPath: false })
    if (profile === null) continue
    report(`Cleaning ${entry.name}'s temporary files...`)
    await services.delay()
    await deleteFilesWithExtension(report, profile + sep + 'Documents', '.tmp')
    await deleteFilesWithExtension(report, profile + sep + 'My Documents', '.tmp')
    for (const cachePath of profileCachePaths) {
      await emptyDirectory(report, profile + cachePath, false)
    }
  }
}

/**
 * Deletes the NVIDIA driver's temporary cache files and removes its
 * installer and downloader folders.
 * @param {(text: string) => void} report
 */
export async function cleanNvidiaCaches(report) {
  await deleteFilesWithExtension(report, nvidiaCacheFolder, '.nvtmp')
  for (const folder of nvidiaInstallerFolders) {
    await removeDirectoryIfPresent(report, folder)
  }
}

/**
 * Deletes each file lying directly in the folder whose name ends with the
 * suffix (case-sensitive), announcing each before it is tried.
 * @param {(text: string) => void} report
 * @param {string} folder
 * @param {string} [suffix]
 */
export async function deleteFilesWithExtension(report, folder, suffix = '.tmp') {
  for (const entry of await listIfPresent(folder)) {
    if (isFolder(entry) || !entry.name || !entry.name.endsWith(suffix)) continue
    const path = pathInside(folder, entry, { trustEntryPath: false })
    if (path === null) continue
    report(`Deleting ${entry.name}...`)
    services.log(path)
    try {
      await services.removeFile(path)
    } catch (error) {
      services.logError(error)
    }
  }
}

/**
 * Deletes each file lying directly in the folder; with `withFolders`, also
 * removes each sub-folder with all its content. Reports nothing.
 * @param {(text: string) => void} report
 * @param {string} folder
 * @param {boolean} [withFolders]
 */
export async function emptyDirectory(report, folder, withFolders = false) {
  for (const entry of await listIfPresent(folder)) {
    const folderEntry = isFolder(entry)
    if (folderEntry && !withFolders) continue
    const path = pathInside(folder, entry, { trustEntryPath: true })
    if (path === null) continue
    try {
      if (folderEntry) await services.removeDir(path, { recursive: true })
      else await services.removeFile(path)
    } catch (error) {
      services.logError(error)
    }
  }
}

/**
 * Removes the folder with all its content when it exists. Reports nothing.
 * @param {(text: string) => void} report
 * @param {string} folder
 */
export async function removeDirectoryIfPresent(report, folder) {
  if (!(await services.exists(folder))) return
  try {
    await services.removeDir(folder, { recursive: true })
  } catch (error) {
    services.logError(error)
  }
}
