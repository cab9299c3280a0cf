#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan and UBSan) and fuzzes each
# one for a while, starting from its seeds in fuzz/corpus/<target>/.
#
#   scripts/fuzz-smoke.sh [seconds per target, default 60] [target...]
#
# FUZZ_PRESET picks the build: `fuzz` (ASan and UBSan, the default) or
# `fuzz-ubsan` (UBSan alone, several times more inputs a second, for long
# runs). FUZZ_BUILD_DIR picks the build folder (default the preset's).
# FUZZ_OPTIONS adds libFuzzer flags after the script's own (a later flag
# wins, e.g. FUZZ_OPTIONS=-max_len=2048 for many short inputs).
#
# What a run finds lands in the build folder: new inputs in
# corpus/<target>/ (the seeds in the source tree are never written), an
# input that broke an invariant or crashed in artifacts/, each target's log
# in logs/, and one line per target and run in logs/history (executions,
# seconds, outcome), so that the runs add up. Exits non-zero when any target
# failed. A fuzzer must not be paused (SIGSTOP) while it runs: the input at
# hand would count as a timeout.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift $(( $# > 0 ? 1 : 0 ))
preset=${FUZZ_PRESET:-fuzz}
build=${FUZZ_BUILD_DIR:-build/$preset}
all_targets=(page_request_fuzzer host_call_fuzzer glob_fuzzer path_scope_fuzzer windows_path_fuzzer
             line_output_fuzzer command_line_fuzzer)
targets=("${@:-${all_targets[@]}}")

# SKIP_INSTALL_DEPS=1 leaves the machine as it is (a tree whose other builds
# are running would not like `npm ci` under their feet).
[ "${SKIP_INSTALL_DEPS:-}" = 1 ] || bash scripts/install-deps.sh
bash scripts/install-clang.sh fuzzer

cmake --preset "$preset" -B "$build" >/dev/null
cmake --build "$build" -j2 --target tarnwick_fuzzers

# Per-target options: longer inputs where lines cross the reader's buffer,
# shorter ones where each input touches the disk or where the reference
# matcher's table grows with the square of the length.
options_for() {
  case "$1" in
    line_output_fuzzer) echo "-max_len=20000" ;;
    path_scope_fuzzer | glob_fuzzer) echo "-max_len=512" ;;
    *) echo "-max_len=4096" ;;
  esac
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
failed=()
summary=()
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  artifacts="$build/artifacts"
  log="$build/logs/$target.log"
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  dict=()
  [ -f "fuzz/$target.dict" ] && dict=(-dict="fuzz/$target.dict")
  echo "== $target: ${seconds}s"
  # shellcheck disable=SC2046
  if "$build/fuzz/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="$artifacts/$target-" $(options_for "$target") ${FUZZ_OPTIONS:-} "${dict[@]}" \
      "$corpus" "fuzz/corpus/$target" >"$log" 2>&1; then
    outcome=passed
  else
    outcome=FAILED
    failed+=("$target")
    tail -n 40 "$log"
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  echo "$(date -u +%FT%TZ) $target $runs executions ${seconds}s $outcome" >>"$build/logs/history"
  if [ "$outcome" = passed ]; then
    summary+=("$target: $runs executions, corpus $(find "$corpus" -type f | wc -l) inputs")
  else
    summary+=("$target: FAILED after $runs executions (see $log and $artifacts/)")
  fi
done

echo "== fuzzing summary (${seconds}s per target)"
printf '%s\n' "${summary[@]}"
if ((${#failed[@]})); then
  echo "failed: ${failed[*]}"
  exit 1
fi
