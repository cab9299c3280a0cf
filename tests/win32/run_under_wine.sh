#!/bin/sh
# Runs one Windows test program under Wine with its output going to a file,
# then prints the file. Wine may start processes of its own while a test
# runs (explorer.exe for the desktop once a window exists, conhost.exe for a
# console); they outlive the test and inherit its standard streams, and
# would keep CTest's output pipe open until the test's time runs out.
#   run_under_wine.sh <wine> <program> [arguments...]
output=$(mktemp)
"$@" </dev/null >"$output" 2>&1
status=$?
cat "$output"
rm -f "$output"
exit "$status"
