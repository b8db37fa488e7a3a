#!/usr/bin/env bash
# Builds mapconv and gen_ascii and converts the shipped sample ASCII data file.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh build
cmake --preset release >/dev/null
cmake --build --preset release --target mapconv gen_ascii
mkdir -p build/demo
build/release/convert/mapconv -f examples/sample.asc build/demo/sample.dat
ls -l build/demo/sample.dat
