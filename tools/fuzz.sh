#!/usr/bin/env bash
# Builds the fuzz targets and runs one of them from its seeds.
#   tools/fuzz.sh TARGET SECONDS [libFuzzer options...]   run TARGET (e.g. ascii_datafile) for SECONDS
#   tools/fuzz.sh --ci                                    every CI target, a fixed number of runs each
# New inputs go to build/fuzz/corpus/TARGET (the seeds in fuzz/corpus stay as
# they are); a failing input is written to build/fuzz/crashes/.
# The targets are part of the sanitizer build (asan preset, clang): after
# tools/test.sh asan there is nothing left to compile.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/stage_time.sh
tools/deps.sh build fuzz
# KELM_WERROR=ON (CI) builds with warnings as errors in its own folder.
preset=asan
[ "${KELM_WERROR:-OFF}" = ON ] && preset=ci-asan
stage_time "fuzz configure" cmake --preset "$preset" >/dev/null
stage_time "fuzz build" cmake --build --preset "$preset" --target kelm_fuzz_targets \
  --parallel "${KELM_JOBS:-$(nproc)}"
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# run TARGET [libFuzzer options...]
run() {
  local target=$1
  shift
  local work=build/fuzz/corpus/$target
  mkdir -p "$work" build/fuzz/crashes
  local dict=()
  [ -f "fuzz/dict/$target.dict" ] && dict=(-dict="fuzz/dict/$target.dict")
  # The binary data file's long header alone takes 4096 bytes.
  local max_len=4096
  case $target in binary_datafile | binary_to_ascii | any_datafile) max_len=8192 ;; esac
  echo "== fuzz $target"
  "build/$preset/fuzz/fuzz_$target" "${dict[@]}" -max_len="$max_len" -rss_limit_mb=2048 -timeout=10 \
    -artifact_prefix="build/fuzz/crashes/$target-" -print_final_stats=1 "$@" "$work" "fuzz/corpus/$target"
}

# Every target of fuzz/ci_targets.txt with its fixed number of runs. Stops
# at the first failure itself: set -e does not act inside stage_time.
ci_runs() {
  local target runs
  while read -r target runs; do
    [ -z "$target" ] || [ "${target:0:1}" = "#" ] && continue
    rm -rf "build/fuzz/corpus/$target"
    run "$target" -seed=1 -runs="$runs" || return
  done <fuzz/ci_targets.txt
}

if [ "${1:-}" = "--ci" ]; then
  # Deterministic: a fixed seed and number of runs, so a pass here is a pass
  # on any machine. Each target takes at most about 20 s on two idle cores.
  stage_time "fuzz runs" ci_runs
else
  (($# >= 2)) || { echo "usage: tools/fuzz.sh TARGET SECONDS [libFuzzer options...]" >&2; exit 2; }
  target=$1
  seconds=$2
  shift 2
  run "$target" -max_total_time="$seconds" "$@"
fi
