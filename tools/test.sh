#!/usr/bin/env bash
# Builds the project and runs the whole test suite.
#   tools/test.sh              release build (build/release)
#   tools/test.sh asan debug   the named presets, one after the other
# KELM_WERROR=ON turns compiler warnings into errors (CI sets it): each
# preset then builds in its own folder, build/ci-<preset>, so switching
# between this and CI never rebuilds the other's objects.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
presets=("$@")
((${#presets[@]})) || presets=(release)
for preset in "${presets[@]}"; do
  [ "${KELM_WERROR:-OFF}" = ON ] && [ "${preset#ci-}" = "$preset" ] && preset=ci-$preset
  echo "== $preset build (build/$preset)"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  echo "== $preset tests"
  ctest --preset "$preset"
done
