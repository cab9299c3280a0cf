#!/usr/bin/env bash
# The Windows figures (a benchmark, not a test): the size of the package and
# of tarnwick.exe, and, under Wine without a WebView2 runtime, the time from
# start to the box that shows the fatal start-up error against a bare Win32
# program that creates and destroys a window, measured in the same run
# (median of N runs each); then, with the stand-in loader in its Chromium mode,
# the time to the page's first paint of tarnwick.exe against a bare WebView2
# program serving the same files (bench/windows-start.mjs).
#   bash bench/windows-start.sh [runs]
# Uses the Windows build of scripts/test-windows.sh (build/windows) and its
# Wine prefix; the baseline is built here with the same cross compiler.
set -euo pipefail
source "$(dirname "$0")/../scripts/wine-address-space.sh"
cd "$(dirname "$0")/.."
runs=${1:-5}
build=${TARNWICK_WINDOWS_BUILD:-$PWD/build/windows}
package=out/windows/Tarnwick
[ -f "$package/tarnwick.exe" ] || { echo "no $package/tarnwick.exe: run scripts/test-windows.sh first" >&2; exit 1; }
export WINEPREFIX=$build/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

out=$build-bench
mkdir -p "$out"
x86_64-w64-mingw32-g++-posix -O2 -municode -mwindows -static -o "$out/bare_win32_window.exe" bench/bare_win32_window.cpp

# The Wine server stays up across the runs, so each run measures one start.
# The page's first paint needs a display for the host's window.
source scripts/wine-display.sh
[ -d "$WINEPREFIX" ] || { mkdir -p "$WINEPREFIX" && wineserver --persistent && wine wineboot --init >/dev/null 2>&1; }
wineserver --persistent
wine "$out/bare_win32_window.exe" >/dev/null 2>&1 || true

median_ms() {  # <program>: the median wall time of `runs` starts, in ms
  local times=()
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s%N)
    wine "$1" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    times+=($(((end - start) / 1000000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
}

box_ms() {  # <program>: the median time from start to its fatal error's box, in ms
  local times=()
  for _ in $(seq "$runs"); do
    local start end window=
    start=$(date +%s%N)
    wine "$1" >/dev/null 2>&1 &
    local pid=$!
    while [ -z "$window" ] && kill -0 "$pid" 2>/dev/null; do
      window=$(xdotool search --name '^Tarnwick$' 2>/dev/null | head -n 1) || true
    done
    end=$(date +%s%N)
    # The box waits for the user; a key press closes it and ends the host.
    # The window may be named before the box takes keys: press until it ends.
    for _ in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || break
      [ -n "$window" ] && timeout 2 xdotool windowfocus "$window" key Return 2>/dev/null || true
      sleep 0.2
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" || true
    times+=($(((end - start) / 1000000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
}

host_ms=$(box_ms "$package/tarnwick.exe")
bare_ms=$(median_ms "$out/bare_win32_window.exe")
kib() { echo $(( ($(stat -c %s "$1") + 1023) / 1024 )); }
printf '%-44s %10s\n' "figure" "value"
printf '%-44s %7s KiB\n' "tarnwick.exe" "$(kib "$package/tarnwick.exe")"
printf '%-44s %7s KiB\n' "package folder (exe + WebView2Loader.dll)" "$(du -sk "$package" | cut -f1)"
[ -f "$package.zip" ] && printf '%-44s %7s KiB\n' "Tarnwick.zip" "$(kib "$package.zip")"
printf '%-44s %8s ms\n' "start to the fatal error's box, no runtime (median)" "$host_ms"
printf '%-44s %8s ms\n' "bare Win32 window program (median)" "$bare_ms"
stand_in_host=$build/tests/win32/stand_in_host
if [ -f "$stand_in_host/tarnwick.exe" ] && [ -x /usr/lib/chromium/chromium-headless-shell ]; then
  # The bare WebView2 program, beside the same stand-in loader as the host.
  bare_webview2=$out/bare_webview2
  cmake --build "$build" -j2 --target bare_webview2 >/dev/null
  mkdir -p "$bare_webview2"
  cp "$build/bench/win32/bare_webview2.exe" "$bare_webview2/"
  cp "$stand_in_host/WebView2Loader.dll" "$bare_webview2/"
  node bench/windows-start.mjs "$stand_in_host" "$build/host/tarnwick_page/dist" "$runs" "$bare_webview2"
fi
