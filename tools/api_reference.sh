#!/usr/bin/env bash
# Builds the API reference (build/<preset>/api-reference/html) from the
# public headers' comments; an undocumented public declaration fails it.
#   tools/api_reference.sh [preset]   default release
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh build docs
preset=${1:-release}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --target kelm_api_reference
