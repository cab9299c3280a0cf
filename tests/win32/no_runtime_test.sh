#!/bin/sh
# tarnwick.exe with the real WebView2 loader on a Wine prefix without a
# WebView2 runtime: it ends with a failure status, writes the fixed sentence
# with a description to standard error, and leaves no window.
#   no_runtime_test.sh <tarnwick.exe> <scratch folder>
set -u
host=$1
scratch=$2
mkdir -p "$scratch"
wine "$host" </dev/null >"$scratch/stdout" 2>"$scratch/stderr"
status=$?
errors=$(grep -v '^[0-9a-f]*:\(err\|fixme\|warn\):' "$scratch/stderr")
failed=0
if [ "$status" -eq 0 ]; then echo "expected a failure status, got 0"; failed=1; fi
case "$errors" in
  "error while running tarnwick application: "?*) ;;
  *) echo "expected the fixed sentence with a description on standard error, got: $errors"; failed=1 ;;
esac
if [ -n "${DISPLAY:-}" ] && command -v xdotool >/dev/null; then
  if xdotool search --name 'Tarnwick' >/dev/null 2>&1; then echo "a Tarnwick window was left"; failed=1; fi
fi
echo "status $status; standard error: $errors"
exit "$failed"
