#!/usr/bin/env bash
# The main job: builds Tarnwick against a sandbox drive C: under out/demo and
# runs it. The drive holds user profiles, caches and temporary files to clean
# and a stand-in PowerShell that records each command it is given in
# out/demo/powershell-journal.jsonl. With a display the window opens on that
# drive (laid out if missing, kept if already there); without one (or with
# --headless) the whole run is driven under Xvfb on a fresh drive and leaves
# screenshots, the page's log and listings in out/demo.
#
# With --windows: builds the Windows package (scripts/test-windows.sh) and
# drives the same whole tune-up of tarnwick.exe under Wine, its page drawn
# by a headless Chromium behind the stand-in WebView2 loader, on the drive of
# the build's Wine prefix with a stand-in powershell.exe beside the host;
# screenshots, the page's console, the journal and listings go to
# out/demo-windows.
set -euo pipefail
if [ "${1:-}" = "--windows" ]; then source "$(dirname "$0")/wine-address-space.sh"; fi
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--windows" ]; then
  bash scripts/test-windows.sh --build-only windows_package_zip stand_in_host stand_in_powershell
  build=${TARNWICK_WINDOWS_BUILD:-$PWD/build/windows}
  export WINEPREFIX=$build/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  source scripts/wine-display.sh
  mkdir -p "$WINEPREFIX"
  wineserver --persistent </dev/null >/dev/null 2>&1
  wine wineboot --init </dev/null >/dev/null 2>&1
  node tools/demo/run-demo-windows.mjs "$build/tests/win32/stand_in_host" \
    "$build/tests/win32/stand_in_powershell/powershell.exe" out/demo-windows
  exit
fi

bash scripts/install-deps.sh

build=build/demo
out="$PWD/out/demo"
drive="$out/drive_c"
journal="$out/powershell-journal.jsonl"
# The driven run follows the screen through the test build's probe.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_PAGE_CONSOLE=ON \
  -DTARNWICK_BUILD_TESTS=ON -DTARNWICK_DRIVE_C="$drive" >/dev/null
cmake --build "$build" -j2 --target tarnwick tarnwick_observed

if [ -n "${DISPLAY:-}" ] && [ "${1:-}" != "--headless" ]; then
  node tools/demo/prepare-drive.mjs "$drive" "$journal"
  exec "$build/host/tarnwick"
fi
node tools/demo/run-demo.mjs "$build/tests/tarnwick_observed" "$drive" "$out"
