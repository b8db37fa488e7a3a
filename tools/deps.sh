#!/usr/bin/env bash
# Installs the build and test tools a fresh Debian machine lacks, and only
# those: nothing is installed when everything is there.
set -euo pipefail
# Build: cmake, ninja-build, g++ and ccache. libpng-dev: mapinfo's pictures
# (its tests read them back). libgtest-dev: the tests. locales: the charmaps
# with which the locale tests make their comma-decimal locale (localedef).
# clang and libclang-rt-14-dev (libFuzzer and the sanitizer runtimes) build the
# fuzz targets. The benchmarks need nothing more.
wanted=(cmake ninja-build g++ ccache libpng-dev libgtest-dev locales clang libclang-rt-14-dev)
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
