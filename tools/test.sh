#!/usr/bin/env bash
# Builds the project and runs the whole test suite.
#   tools/test.sh              release build (build/release)
#   tools/test.sh asan debug   the named presets, one after the other
#   tools/test.sh stress [presets...]
#                              the load check: the threaded tests (label
#                              "threads": every serial, board, wave-monitor,
#                              temperature and device-table test among them)
#                              three times over (--repeat until-fail:3, or
#                              KELM_STRESS_REPEAT) while busy loops keep every
#                              processor occupied; no test may depend on a
#                              quiet machine
# KELM_WERROR=ON turns compiler warnings into errors (CI sets it): each
# preset then builds in its own folder, build/ci-<preset>, so switching
# between this and CI never rebuilds the other's objects.
# Each stage's time is printed (tools/stage_time.sh) and, if KELM_STAGE_TIMES
# names a file, added to it. The build runs one compiler per processor
# (KELM_JOBS overrides).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/stage_time.sh
jobs=${KELM_JOBS:-$(nproc)}
stress=0
if [ "${1:-}" = stress ]; then
  stress=1
  shift
fi
presets=("$@")
((${#presets[@]})) || presets=(release)
# The asan preset compiles with clang.
deps=(build test)
for preset in "${presets[@]}"; do
  if [ "${preset#ci-}" = asan ]; then deps+=(fuzz); fi
done
tools/deps.sh "${deps[@]}"

load=()
stop_load() {
  if ((${#load[@]})); then kill "${load[@]}" 2>/dev/null || true; fi
  load=()
}
trap stop_load EXIT

for preset in "${presets[@]}"; do
  [ "${KELM_WERROR:-OFF}" = ON ] && [ "${preset#ci-}" = "$preset" ] && preset=ci-$preset
  echo "== $preset build (build/$preset)"
  stage_time "$preset configure" cmake --preset "$preset" >/dev/null
  stage_time "$preset build" cmake --build --preset "$preset" --parallel "$jobs"
  if ((stress)); then
    echo "== $preset threaded tests on a busy machine"
    for ((i = 0; i < $(nproc); i++)); do
      (while :; do :; done) &
      load+=($!)
    done
    # Its CPU time includes the busy loops'.
    stage_time "$preset stress tests" \
      ctest --preset "$preset" -L threads --repeat "until-fail:${KELM_STRESS_REPEAT:-3}"
    stop_load
  else
    echo "== $preset tests"
    stage_time "$preset tests" ctest --preset "$preset"
  fi
done
