#!/bin/sh
# tarnwick.exe where the web view cannot be had: it writes the fixed sentence
# with a description to standard error, shows the user why in a message box
# titled "Tarnwick" (standard error reaches nobody who started it from
# Explorer), and once the box is closed by a key press ends with a failure
# status, leaving no window.
#   no_runtime_test.sh <tarnwick.exe> <box_reader.exe> <scratch folder> [without-loader]
# By default the host runs from its package, beside the real WebView2
# loader, on a Wine prefix without a WebView2 runtime; "without-loader" runs
# a copy of it alone in a folder, where the loader is missing too.
# The box needs a display: scripts/test-windows.sh starts Xvfb when there is
# none; without one the test fails at once rather than leave a box nobody
# can close.
set -u
host=$1
box_reader=$2
scratch=$3
mode=${4:-}
expected="error while running tarnwick application: "
box_expected="Tarnwick needs the Microsoft Edge WebView2 runtime, which is not installed on this computer.

Microsoft offers it at https://developer.microsoft.com/microsoft-edge/webview2/"
if [ -z "${DISPLAY:-}" ]; then
  echo "no display: the host's message box needs one (scripts/test-windows.sh starts Xvfb)"; exit 1
fi
command -v xdotool >/dev/null || { echo "xdotool is missing (scripts/test-windows.sh installs it)"; exit 1; }
mkdir -p "$scratch"
if [ "$mode" = without-loader ]; then
  mkdir -p "$scratch/alone"
  cp "$host" "$scratch/alone/tarnwick.exe"
  host=$scratch/alone/tarnwick.exe
  expected="${expected}cannot load the WebView2 loader "
  box_expected="An error occurred while running Tarnwick:

cannot load the WebView2 loader "
fi
failed=0
wine "$host" </dev/null >"$scratch/stdout" 2>"$scratch/stderr" &
host_pid=$!

# The box, its text, and a key press that closes it.
if wine "$box_reader" Tarnwick </dev/null >"$scratch/box" 2>/dev/null; then
  box=$(cat "$scratch/box")
  case "$box" in
    "$box_expected"*) ;;
    *) printf 'expected the box to say "%s", it says: %s\n' "$box_expected" "$box"; failed=1 ;;
  esac
  window=$(xdotool search --name '^Tarnwick$' 2>/dev/null | head -n 1)
  if [ -n "$window" ]; then
    xdotool windowfocus --sync "$window" key Return
  else
    echo "the box is not on the display"; failed=1
  fi
else
  echo "no message box titled Tarnwick opened"; failed=1
fi

# The host ends once the box is closed; one that does not is ended here.
for _ in $(seq 300); do kill -0 "$host_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$host_pid" 2>/dev/null; then
  echo "the host did not end once its box was closed"; failed=1
  kill "$host_pid" 2>/dev/null
fi
wait "$host_pid"
status=$?
errors=$(grep -v '^[0-9a-f]*:\(err\|fixme\|warn\):' "$scratch/stderr")
if [ "$status" -eq 0 ]; then echo "expected a failure status, got 0"; failed=1; fi
case "$errors" in
  "$expected"?*) ;;
  *) printf 'expected "%s" and a description on standard error, got: %s\n' "$expected" "$errors"; failed=1 ;;
esac
if xdotool search --name 'Tarnwick' >/dev/null 2>&1; then echo "a Tarnwick window was left"; failed=1; fi
printf 'status %s; standard error: %s\n' "$status" "$errors"
exit "$failed"
