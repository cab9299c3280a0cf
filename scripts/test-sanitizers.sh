#!/usr/bin/env bash
# Builds the host and its tests with a sanitizer and runs the unit and
# integration tests (ctest, every label but e2e):
#
#   scripts/test-sanitizers.sh [asan|tsan]     (default asan)
#
#   asan  AddressSanitizer (with LeakSanitizer) and UndefinedBehaviorSanitizer
#   tsan  ThreadSanitizer
#
# The end-to-end tests (label e2e) are left out: they run WebKit, whose own
# processes and libraries report far more than this project's code, so a
# sanitizer run over them says nothing about the host.
#
# Fails on any test failure and on any sanitizer report, also one made in a
# child process that a test started (each report is written to a file of its
# own, see reports/ in the build folder). SANITIZER_BUILD_DIR picks the build
# folder (default build/<sanitizer>); SKIP_INSTALL_DEPS=1 skips installing.
set -euo pipefail
cd "$(dirname "$0")/.."

sanitizer=${1:-asan}
case "$sanitizer" in
  asan | tsan) ;;
  *) echo "usage: $0 [asan|tsan]" >&2; exit 2 ;;
esac
build=${SANITIZER_BUILD_DIR:-build/$sanitizer}
started=$(date +%s)

[ "${SKIP_INSTALL_DEPS:-}" = 1 ] || bash scripts/install-deps.sh
bash scripts/install-clang.sh "$sanitizer"

cmake --preset "$sanitizer" -B "$build" >/dev/null
# Build tools that run during the build (the page packer, the icon
# converter) are instrumented too; leaks of the libraries they load are not
# this project's.
ASAN_OPTIONS=detect_leaks=0 cmake --build "$build" -j2

reports="$(cd "$build" && pwd)/reports"
rm -rf "$reports"
mkdir -p "$reports"
case "$sanitizer" in
  asan)
    export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:log_path=$reports/asan"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan"
    ;;
  tsan)
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:log_path=$reports/tsan"
    ;;
esac

status=0
ctest --test-dir "$build" --output-on-failure -j2 --label-exclude e2e --no-tests=error || status=$?

if compgen -G "$reports/*" >/dev/null; then
  echo "== sanitizer reports ($reports):"
  for report in "$reports"/*; do
    echo "-- $report"
    head -n 60 "$report"
  done
  status=1
fi
echo "== $sanitizer run: $(( $(date +%s) - started )) s in all"
exit "$status"
