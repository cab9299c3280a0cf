// The catalogue as the tune-up runs it, written out from its tables: the 23
// status names and every command of a full run with the operation that runs it.

/** The 23 operation names, in run order. */
export const names = [
  'Changing computer to performance mode...',
  'Cleaning up Registry',
  'Cleaning temporary files...',
  'Unparking CPU cores...',
  'Modifying PageFile.sys to allocate a proper amount of space...',
  'Turning off background apps...',
  'Disableing Hibernation Mode...',
  'Disabling Auto Reboot on BlueScreenOfDead (BDOD)',
  'Increasing max internet connections...',
  'Disabling Windows Tour Bubble Popup...',
  'Resizing the Recycling Bin to 2% of the drive...',
  'Enabling Memory Prefetching...',
  'Setting Google as the Default Search Engine...',
  'Removing the context menu delay...',
  'Combining Taskbar Icons...',
  'Disabling Desktop Cleanup Wizard...',
  'Disabling the Low Disk Space Alert...',
  'Disabled Internet Explorer Debug Tools...',
  'Adding My PC icon to the desktop...',
  'Change start-up delay...',
  'Modifying Windows Animations to Improve Performance...',
  'Changing DNS to cloud flare...',
  'Logging Out... To reset Windows UI Settings...',
]

/**
 * Every command of a full run, in order, with the operation that runs it.
 * @param {string} cacheFolder the AppCache folder with its trailing separator
 */
export function commandsFor(cacheFolder) {
  return [
    [1, String.raw`powercfg -s 8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c`],
    [2, `reg import "${cacheFolder}x.reg"`],
    [4, String.raw`Get-WmiObject -Class Win32_Processor | Where-Object {$_.PowerManagementCapabilities -contains 1} | ForEach-Object {Set-CimInstance -InputObject $_ -Arguments @{ProcessorPerformanceControlPolicy=2}}`],
    [5, String.raw`wmic pagefileset where name="C:\pagefile.sys" set InitialSize=2048,MaximumSize=2048`],
    [6, String.raw`Set-ItemProperty -Path "HKCU:\Software\Microsoft\Windows\CurrentVersion\BackgroundAccessApplications" -Name "GlobalUserDisabled" -Type DWord -Value 1`],
    [7, String.raw`powercfg -h off`],
    [7, String.raw`Set-ItemProperty -Path "HKLM:\SYSTEM\CurrentControlSet\Control\Power" -Name "HibernateEnabled" -Type DWord -Value 0`],
    [8, String.raw`Set-ItemProperty -Path "HKLM:\SYSTEM\CurrentControlSet\Control\CrashControl" -Name "AutoReboot" -Type DWord -Value 0`],
    [9, String.raw`Set-ItemProperty -Path "HKLM:\SYSTEM\CurrentControlSet\Services\Tcpip\Parameters" -Name "MaxUserPort" -Type DWord -Value 65534`],
    [9, String.raw`Set-ItemProperty -Path "HKLM:\SYSTEM\CurrentControlSet\Services\Tcpip\Parameters" -Name "TcpTimedWaitDelay" -Type DWord -Value 30`],
    [9, String.raw`Set-ItemProperty -Path "HKCU:\Software\Microsoft\Windows\CurrentVersion\Internet Settings" -Name "MaxConnectionsPerServer" -Type DWord -Value 100`],
    [9, String.raw`Set-ItemProperty -Path "HKCU:\Software\Microsoft\Windows\CurrentVersion\Internet Settings" -Name "MaxConnectionsPer1_0Server" -Type DWord -Value 100`],
    [10, String.raw`Set-ItemProperty -Path "HKLM:\Software\Microsoft\Windows\CurrentVersion\Applets\Tour" -Name "RunCount" -Type DWord -Value 0`],
    [11, String.raw`Get-PSDrive C | ForEach-Object {Set-ItemProperty -Path $_.Root -Name "PercentFull" -Type DWord -Value 2}`],
    [12, String.raw`Set-ItemProperty -Path "HKLM:\SYSTEM\CurrentControlSet\Control\Session Manager\Memory Management\PrefetchParameters" -Name "EnablePrefetcher" -Type DWord -Value 3`],
    [12, String.raw`Set-ItemProperty -Path "HKLM:\SYSTEM\CurrentControlSet\Control\Session Manager\Memory Management\PrefetchParameters" -Name "EnableSuperfetch" -Type DWord -Value 3`],
    [13, String.raw`Set-ItemProperty -Path "HKCU:\Software\Microsoft\Internet Explorer\SearchUrl\G" -Name "(Default)" -Type String -Value "https://www.google.com/search?q=%s"`],
    [14, String.raw`Set-ItemProperty -Path "HKCU:\Control Panel\Desktop" -Name "MenuShowDelay" -Type String -Value 0`],
    [15, String.raw`Set-ItemProperty -Path "HKCU:\Software\Microsoft\Windows\CurrentVersion\Explorer\Advanced" -Name "TaskbarGlomLevel" -Type DWord -Value 0`],
    [16, String.raw`Set-ItemProperty -Path "HKLM:\Software\Microsoft\Windows\CurrentVersion\Explorer\Desktop\CleanupWiz" -Name "NoRun" -Type DWord -Value 1`],
    [17, String.raw`Set-ItemProperty -Path "HKCU:\Software\Microsoft\Windows\CurrentVersion\Policies\Explorer" -Name "NoLowDiskSpaceChecks" -Type DWord -Value 1`],
    [18, String.raw`Set-ItemProperty -Path "HKCU:\Software\Microsoft\Internet Explorer\IEDevTools" -Name "Disabled" -Type DWord -Value 1`],
    [18, String.raw`Set-ItemProperty -Path "HKCU:\Software\Microsoft\Internet Explorer\Main" -Name "Disable Script Debugger" -Type DWord -Value 1`],
    [19, String.raw`Set-ItemProperty -Path "HKLM:\SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\HideDesktopIcons\NewStartPanel" -Name "{20D04FE0-3AEA-1069-A2D8-08002B30309D}" -Type DWord -Value 0`],
    [20, String.raw`Set-ItemProperty -Path "HKCU:\Software\Microsoft\Windows\CurrentVersion\Explorer\Serialize" -Name "StartupDelayInMSec" -Type DWord -Value 0`],
    [21, String.raw`Set-ItemProperty -Path "HKCU:\Control Panel\Desktop\WindowMetrics" -Name "MinAnimate" -Type DWord -Value 0`],
    [21, String.raw`Set-ItemProperty -Path "HKCU:\Control Panel\Desktop\WindowMetrics" -Name "HungAppTimeout" -Type DWord -Value 1000`],
    [22, String.raw`Set-DnsClientServerAddress -InterfaceAlias "Ethernet" -ServerAddresses ("1.0.0.1","1.1.1.1")`],
    [23, String.raw`shutdown.exe /l /f`],
  ]
}
