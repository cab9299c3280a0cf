#!/bin/sh
# tarnwick.exe imports only libraries that Windows never looks for beside the
# executable: the KnownDLLs (mapped from the system's own copies), ntdll
# (in every process before any import) and the API sets (resolved by the
# loader, never searched for on disk). Windows loads a program's imports
# before its first instruction runs, from the program's folder first for any
# other name: a dwmapi.dll left beside tarnwick.exe in a Downloads folder
# would run with the user's rights. Such libraries are loaded at run time
# from System32 instead (host/win32/system_library.h).
#   import_table_test.sh <objdump> <tarnwick.exe>
set -u
objdump=$1
host=$2
# Windows 10's KnownDLLs (HKLM\SYSTEM\CurrentControlSet\Control\Session
# Manager\KnownDLLs), in lower case.
known="advapi32.dll clbcatq.dll combase.dll comdlg32.dll coml2.dll difxapi.dll gdi32.dll gdiplus.dll
imagehlp.dll imm32.dll kernel32.dll msctf.dll msvcrt.dll normaliz.dll nsi.dll ole32.dll oleaut32.dll
psapi.dll rpcrt4.dll sechost.dll setupapi.dll shcore.dll shell32.dll shlwapi.dll user32.dll wldap32.dll
ws2_32.dll ntdll.dll"
imports=$("$objdump" -p "$host" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | tr -d '\r')
[ -n "$imports" ] || { echo "no imports read from $host"; exit 1; }
failed=0
for library in $imports; do
  case "$library" in
    api-ms-win-*|ext-ms-win-*) continue ;;
  esac
  case " $(echo $known) " in
    *" $library "*) ;;
    *) echo "imports $library, which Windows looks for beside the executable first"; failed=1 ;;
  esac
done
echo "imports:" $imports
exit "$failed"
