#!/usr/bin/env bash
# Installs what the calling script needs on a fresh Debian machine, and only
# what it lacks: nothing is installed when everything is there.
#   tools/deps.sh [build] [test] [fuzz] [install] [docs]   (default: build)
# build: cmake, ninja-build, g++ and ccache, and the two libraries every
#   configuration looks for: libpng-dev (mapinfo's pictures, read back by its
#   tests) and libgtest-dev (the tests).
# test: locales, the charmaps with which the locale tests make their
#   comma-decimal locale (localedef).
# fuzz: clang and libclang-rt-14-dev (libFuzzer and the sanitizer runtimes):
#   the asan preset compiles with clang and builds the fuzz targets.
# install: pkg-config, with which tools/consumer_check.sh builds a consumer.
# docs: doxygen, for the API reference (tools/api_reference.sh).
# The benchmarks need nothing more than the build.
set -euo pipefail
groups=("$@")
((${#groups[@]})) || groups=(build)
wanted=()
for group in "${groups[@]}"; do
  case "$group" in
    build) wanted+=(cmake ninja-build g++ ccache libpng-dev libgtest-dev) ;;
    test) wanted+=(locales) ;;
    fuzz) wanted+=(clang libclang-rt-14-dev) ;;
    install) wanted+=(pkg-config) ;;
    docs) wanted+=(doxygen) ;;
    *) echo "deps.sh: unknown group $group (build, test, fuzz, install, docs)" >&2; exit 1 ;;
  esac
done
missing=()
for pkg in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi
