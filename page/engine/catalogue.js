// The catalogue: the fixed, ordered list of the 23 tune-up operations that the
// runner registers when it is created. The order of registration is the order
// of the run.
import { writeTextFile, BaseDirectory } from '../bridge/fs.js'
import { appCacheDir } from '../bridge/path.js'
import { cleanTemporaryFiles } from './cleaner.js'
import { log, logError } from './log.js'

/** The web search address written for the browser's search (%s: the terms). */
export const searchAddress = 'https://www.google.com/search?q=%s'

/** Where the registry script is served from, on the page's own origin. */
export const registryScriptAddress = '/src/scripts/x.txt'

/** The scratch file, in the application cache folder, that is imported. */
export const registryFileName = 'x.reg'

/**
 * Every registry write of the catalogue: the operation it belongs to (its
 * 1-based position), the key path, the value name, the type word and the
 * value. A number is written bare, a text in double quotes.
 */
export const registryWrites = Object.freeze([
  [6, 'HKCU:\\Software\\Microsoft\\Windows\\CurrentVersion\\BackgroundAccessApplications', 'GlobalUserDisabled', 'DWord', 1],
  [7, 'HKLM:\\SYSTEM\\CurrentControlSet\\Control\\Power', 'HibernateEnabled', 'DWord', 0],
  [8, 'HKLM:\\SYSTEM\\CurrentControlSet\\Control\\CrashControl', 'AutoReboot', 'DWord', 0],
  [9, 'HKLM:\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters', 'MaxUserPort', 'DWord', 65534],
  [9, 'HKLM:\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters', 'TcpTimedWaitDelay', 'DWord', 30],
  [9, 'HKCU:\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings', 'MaxConnectionsPerServer', 'DWord', 100],
  [9, 'HKCU:\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings', 'MaxConnectionsPer1_0Server', 'DWord', 100],
  [10, 'HKLM:\\Software\\Microsoft\\Windows\\CurrentVersion\\Applets\\Tour', 'RunCount', 'DWord', 0],
  [12, 'HKLM:\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management\\PrefetchParameters', 'EnablePrefetcher', 'DWord', 3],
  [12, 'HKLM:\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management\\PrefetchParameters', 'EnableSuperfetch', 'DWord', 3],
  [13, 'HKCU:\\Software\\Microsoft\\Internet Explorer\\SearchUrl\\G', '(Default)', 'String', searchAddress],
  [14, 'HKCU:\\Control Panel\\Desktop', 'MenuShowDelay', 'String', 0],
  [15, 'HKCU:\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced', 'TaskbarGlomLevel', 'DWord', 0],
  [16, 'HKLM:\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Desktop\\CleanupWiz', 'NoRun', 'DWord', 1],
  [17, 'HKCU:\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer', 'NoLowDiskSpaceChecks', 'DWord', 1],
  [18, 'HKCU:\\Software\\Microsoft\\Internet Explorer\\IEDevTools', 'Disabled', 'DWord', 1],
  [18, 'HKCU:\\Software\\Microsoft\\Internet Explorer\\Main', 'Disable Script Debugger', 'DWord', 1],
  [19, 'HKLM:\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\HideDesktopIcons\\NewStartPanel', '{20D04FE0-3AEA-1069-A2D8-08002B30309D}', 'DWord', 0],
  [20, 'HKCU:\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Serialize', 'StartupDelayInMSec', 'DWord', 0],
  [21, 'HKCU:\\Control Panel\\Desktop\\WindowMetrics', 'MinAnimate', 'DWord', 0],
  [21, 'HKCU:\\Control Panel\\Desktop\\WindowMetrics', 'HungAppTimeout', 'DWord', 1000],
].map(([operation, path, name, type, value]) => Object.freeze({ operation, path, name, type, value })))

/**
 * The PowerShell command of one registry write.
 * @param {{path: string, name: string, type: string, value: number|string}} write
 */
export function registryWriteCommand({ path, name, type, value }) {
  const written = typeof value === 'number' ? String(value) : `"${value}"`
  return `Set-ItemProperty -Path "${path}" -Name "${name}" -Type ${type} -Value ${written}`
}

/** The commands of the registry writes of one operation, in table order. */
function registryWritesOf(operation) {
  return registryWrites.filter((write) => write.operation === operation).map(registryWriteCommand)
}

/**
 * What the registry-script import and the cleaning step reach the outside
 * through; tests replace the members.
 */
export const services = {
  fetch: (address) => globalThis.fetch(address),
  writeTextFile,
  appCacheDir,
  cleanTemporaryFiles,
  log,
  logError,
}

/**
 * The catalogue in run order. An entry either lists its PowerShell commands,
 * run one after another, or names a step of its own.
 */
export const catalogue = Object.freeze([
  { name: 'Changing computer to performance mode...', commands: ['powercfg -s 8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c'] },
  { name: 'Cleaning up Registry', step: importRegistryScript },
  { name: 'Cleaning temporary files...', step: cleanTemporaryFilesStep },
  { name: 'Unparking CPU cores...', commands: ['Get-WmiObject -Class Win32_Processor | Where-Object {$_.PowerManagementCapabilities -contains 1} | ForEach-Object {Set-CimInstance -InputObject $_ -Arguments @{ProcessorPerformanceControlPolicy=2}}'] },
  { name: 'Modifying PageFile.sys to allocate a proper amount of space...', commands: ['wmic pagefileset where name="C:\\pagefile.sys" set InitialSize=2048,MaximumSize=2048'] },
  { name: 'Turning off background apps...', commands: registryWritesOf(6) },
  { name: 'Disableing Hibernation Mode...', commands: ['powercfg -h off', ...registryWritesOf(7)] },
  { name: 'Disabling Auto Reboot on BlueScreenOfDead (BDOD)', commands: registryWritesOf(8) },
  { name: 'Increasing max internet connections...', commands: registryWritesOf(9) },
  { name: 'Disabling Windows Tour Bubble Popup...', commands: registryWritesOf(10) },
  { name: 'Resizing the Recycling Bin to 2% of the drive...', commands: ['Get-PSDrive C | ForEach-Object {Set-ItemProperty -Path $_.Root -Name "PercentFull" -Type DWord -Value 2}'] },
  { name: 'Enabling Memory Prefetching...', commands: registryWritesOf(12) },
  { name: 'Setting Google as the Default Search Engine...', commands: registryWritesOf(13) },
  { name: 'Removing the context menu delay...', commands: registryWritesOf(14) },
  { name: 'Combining Taskbar Icons...', commands: registryWritesOf(15) },
  { name: 'Disabling Desktop Cleanup Wizard...', commands: registryWritesOf(16) },
  { name: 'Disabling the Low Disk Space Alert...', commands: registryWritesOf(17) },
  { name: 'Disabled Internet Explorer Debug Tools...', commands: registryWritesOf(18) },
  { name: 'Adding My PC icon to the desktop...', commands: registryWritesOf(19) },
  { name: 'Change start-up delay...', commands: registryWritesOf(20) },
  { name: 'Modifying Windows Animations to Improve Performance...', commands: registryWritesOf(21) },
  { name: 'Changing DNS to cloud flare...', commands: ['Set-DnsClientServerAddress -InterfaceAlias "Ethernet" -ServerAddresses ("1.0.0.1","1.1.1.1")'] },
  { name: 'Logging Out... To reset Windows UI Settings...', commands: ['shutdown.exe /l /f'] },
].map((entry) => Object.freeze(entry)))

/**
 * Registers the catalogue's operations on a runner, in run order.
 * @param {import('./tune-up-engine.js').TuneUpEngine} engine
 */
export function registerCatalogue(engine) {
  for (const { name, commands, step } of catalogue) {
    if (step) {
      engine.addOperation(name, () => step(engine))
    } else {
      engine.addOperation(name, async () => {
        for (const command of commands) await engine.executePowershellCommand(command)
      })
    }
  }
}

/**
 * Fetches the registry script from the page's own origin, stores it as
 * "x.reg" in the application cache folder and imports it with `reg import`.
 * Every failure is caught and logged as an error: this step never ends the run.
 * @param {import('./tune-up-engine.js').TuneUpEngine} engine
 */
export async function importRegistryScript(engine) {
  let text
  try {
    const response = await services.fetch(registryScriptAddress)
    text = await response.text()
  } catch (error) {
    services.logError(error)
    return
  }
  try {
    await services.writeTextFile(registryFileName, text, { dir: BaseDirectory.AppCache })
    services.log('Registry File Written')
    // The folder comes with its trailing separator.
    const folder = await services.appCacheDir()
    const command = `reg import "${folder}${registryFileName}"`
    services.log(command)
    await engine.executePowershellCommand(command)
  } catch (error) {
    services.logError(error)
  }
}

/**
 * Runs the temporary-file cleaner with the sub-status reporter that the
 * runner holds when this step starts.
 * @param {import('./tune-up-engine.js').TuneUpEngine} engine
 */
export async function cleanTemporaryFilesStep(engine) {
  const report = engine.subStatusHandler
  await services.cleanTemporaryFiles(report)
}
