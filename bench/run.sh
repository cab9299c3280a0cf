#!/usr/bin/env bash
# Builds in Release and runs the benchmarks against their baselines; the table
# is printed and kept in out/bench.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_BUILD_BENCH=ON -DTARNWICK_BUILD_TESTS=OFF \
  -DTARNWICK_PAGE_CONSOLE=ON -DTARNWICK_DRIVE_C="$PWD/$build/drive_c" >/dev/null
cmake --build "$build" -j2 --target tarnwick_bench_marked tarnwick_bench_observed tarnwick_bench_host bare_webview \
  bare_page_files spawn_baseline asset_lookup service_calls
node bench/run.mjs "$build" "$PWD/$build/drive_c" "${1:-5}"
