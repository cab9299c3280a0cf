#!/usr/bin/env bash
# The main job: builds Tarnwick against a sandbox drive C: under out/demo and
# runs it. The drive holds user profiles, caches and temporary files to clean
# and a stand-in PowerShell that records each command it is given in
# out/demo/powershell-journal.jsonl. With a display the window opens on that
# drive (laid out if missing, kept if already there); without one (or with
# --headless) the whole run is driven under Xvfb on a fresh drive and leaves
# screenshots, the page's log and listings in out/demo.
set -euo pipefail
cd "$(dirname "$0")/.."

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
