#!/usr/bin/env bash
# The main job: builds Tarnwick against a sandbox drive C: under out/demo and
# runs it. With a display the window simply opens; without one the run is
# driven under Xvfb and leaves screenshots and the page's log in out/demo.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=build/demo
drive="$PWD/out/demo/drive_c"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_PAGE_CONSOLE=ON \
  -DTARNWICK_BUILD_TESTS=OFF -DTARNWICK_DRIVE_C="$drive" >/dev/null
cmake --build "$build" -j2 --target tarnwick

if [ -n "${DISPLAY:-}" ] && [ "${1:-}" != "--headless" ]; then
  exec "$build/host/tarnwick"
fi
node tools/demo/run-demo.mjs "$build/host/tarnwick" "$drive" out/demo
