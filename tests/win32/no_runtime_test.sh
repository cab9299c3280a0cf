#!/bin/sh
# tarnwick.exe where the web view cannot be had: it ends with a failure
# status, writes the fixed sentence with a description to standard error,
# and leaves no window.
#   no_runtime_test.sh <tarnwick.exe> <scratch folder> [without-loader]
# By default the host runs from its package, beside the real WebView2
# loader, on a Wine prefix without a WebView2 runtime; "without-loader" runs
# a copy of it alone in a folder, where the loader is missing too.
set -u
host=$1
scratch=$2
mode=${3:-}
expected="error while running tarnwick application: "
mkdir -p "$scratch"
if [ "$mode" = without-loader ]; then
  mkdir -p "$scratch/alone"
  cp "$host" "$scratch/alone/tarnwick.exe"
  host=$scratch/alone/tarnwick.exe
  expected="${expected}cannot load the WebView2 loader "
fi
wine "$host" </dev/null >"$scratch/stdout" 2>"$scratch/stderr"
status=$?
errors=$(grep -v '^[0-9a-f]*:\(err\|fixme\|warn\):' "$scratch/stderr")
failed=0
if [ "$status" -eq 0 ]; then echo "expected a failure status, got 0"; failed=1; fi
case "$errors" in
  "$expected"?*) ;;
  *) printf 'expected "%s" and a description on standard error, got: %s\n' "$expected" "$errors"; failed=1 ;;
esac
if [ -n "${DISPLAY:-}" ] && command -v xdotool >/dev/null; then
  if xdotool search --name 'Tarnwick' >/dev/null 2>&1; then echo "a Tarnwick window was left"; failed=1; fi
fi
printf 'status %s; standard error: %s\n' "$status" "$errors"
exit "$failed"
