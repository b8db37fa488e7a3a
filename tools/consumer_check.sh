#!/usr/bin/env bash
# Installs the release build under a scratch prefix and builds a tiny
# application against it with find_package(Kelm).
#   tools/consumer_check.sh [build folder]   default build/release (CI: build/ci-release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix/usr" >/dev/null
# Every installed header stands on its own: nothing it includes was left out.
include="$prefix/usr/include"
for header in $(cd "$include" && find kelm -name '*.h' | sort); do
  echo "#include \"$header\"" | c++ -std=c++20 -fsyntax-only -I"$include" -x c++ - ||
    { echo "installed header $header does not compile on its own" >&2; exit 1; }
done
cmake -S examples/consumer -B "$prefix/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix/usr" >/dev/null
cmake --build "$prefix/build" >/dev/null
"$prefix/build/consumer"
echo "consumer project built and ran against the installed package"
