#!/usr/bin/env bash
# Installs the library under a scratch prefix, once static (the given build
# folder) and once shared (built here with BUILD_SHARED_LIBS=ON), and builds
# the tiny application examples/consumer against each: with find_package(Kelm)
# and with pkg-config. Checks the installed headers and the shared library's
# names and exports on the way, builds and runs the installed examples
# (share/kelm/examples) against each installation, and runs the installed
# programs of the shared one from a moved prefix, without LD_LIBRARY_PATH.
#   tools/consumer_check.sh [build folder] [shared build folder]
#   defaults build/release and <build folder>-shared (CI: build/ci-release)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh build install
build=${1:-build/release}
shared_build=${2:-$build-shared}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

step() { echo "consumer check: $*"; }

# The shared build compiles like the static one: unity build or not.
unity=$(sed -n 's/^CMAKE_UNITY_BUILD:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
cmake -S . -B "$shared_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
  -DKELM_BUILD_TESTS=OFF -DKELM_BUILD_BENCH=OFF -DKELM_WERROR="${KELM_WERROR:-OFF}" \
  -DCMAKE_UNITY_BUILD="${unity:-OFF}" >/dev/null
# Everything the installation holds: the library, its programs, and the
# virtual instrument with its simulator libraries.
cmake --build "$shared_build" --target kelm mapconv mapinfo gen_ascii kelm-virtual kelm-sim-device \
  kelm_sim_libraries --parallel "${KELM_JOBS:-$(nproc)}" >/dev/null
cmake --install "$build" --prefix "$prefix/static" >/dev/null
cmake --install "$shared_build" --prefix "$prefix/shared" >/dev/null

# Every installed header stands on its own: nothing it includes was left out.
include="$prefix/static/include"
for header in $(cd "$include" && find kelm -name '*.h' | sort); do
  echo "#include \"$header\"" | c++ -std=c++20 -fsyntax-only -I"$include" -x c++ - ||
    { echo "installed header $header does not compile on its own" >&2; exit 1; }
done
step "every installed header compiles on its own"

# The shared library: versioned names, and only the public API exported.
lib="$prefix/shared/lib"
soname=$(readelf -d "$lib/libkelm.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[[ -n "$soname" && -e "$lib/$soname" && "$soname" != libkelm.so ]] ||
  { echo "libkelm.so has no versioned shared-object name (got '$soname')" >&2; exit 1; }
exports=$(nm -D --defined-only "$lib/libkelm.so")
grep -qw err_name <<<"$(c++filt <<<"$exports")" ||
  { echo "libkelm.so does not export err_name" >&2; exit 1; }
if grep -qw cal_token_of <<<"$(c++filt <<<"$exports")"; then
  echo "libkelm.so exports the internal cal_token_of" >&2; exit 1
fi
step "libkelm.so is named $soname and exports the public API only"

for kind in static shared; do
  # find_package(Kelm) and Kelm::kelm, nothing else.
  cmake -S examples/consumer -B "$prefix/build-$kind" -G Ninja -DCMAKE_PREFIX_PATH="$prefix/$kind" >/dev/null
  cmake --build "$prefix/build-$kind" >/dev/null
  "$prefix/build-$kind/consumer"
  step "consumer project built with find_package(Kelm) and ran against the $kind install"
  # The flags pkg-config gives.
  flags=$(PKG_CONFIG_PATH="$prefix/$kind/lib/pkgconfig" pkg-config --cflags --libs kelm)
  c++ examples/consumer/main.cpp $flags -o "$prefix/consumer-pc-$kind"
  LD_LIBRARY_PATH="$prefix/$kind/lib" "$prefix/consumer-pc-$kind"
  step "consumer built with pkg-config --cflags --libs kelm and ran against the $kind install"
  # As the README says for a prefix the loader does not search: a run path.
  libdir=$(PKG_CONFIG_PATH="$prefix/$kind/lib/pkgconfig" pkg-config --variable=libdir kelm)
  c++ examples/consumer/main.cpp $flags -Wl,-rpath,"$libdir" -o "$prefix/consumer-rpath-$kind"
  env -u LD_LIBRARY_PATH "$prefix/consumer-rpath-$kind" >/dev/null
  step "consumer built with pkg-config and a run path ran against the $kind install without LD_LIBRARY_PATH"
  # The installed examples, with the CMakeLists.txt installed beside them.
  examples="$prefix/$kind/share/kelm/examples"
  cmake -S "$examples" -B "$prefix/examples-$kind" -G Ninja -DCMAKE_PREFIX_PATH="$prefix/$kind" >/dev/null
  cmake --build "$prefix/examples-$kind" >/dev/null
  env -u LD_LIBRARY_PATH ctest --test-dir "$prefix/examples-$kind" --output-on-failure >/dev/null ||
    { echo "the installed examples do not run against the $kind install" >&2; exit 1; }
  step "installed examples built with their CMakeLists.txt and ran against the $kind install"
done

# The shared install's programs find their library through $ORIGIN, so the
# installation runs wherever it is put.
for program in mapconv mapinfo gen_ascii; do
  readelf -d "$prefix/shared/bin/$program" | grep -q 'R.*PATH.*\$ORIGIN/\.\./lib' ||
    { echo "$program has no run path \$ORIGIN/../lib" >&2; exit 1; }
done
mv "$prefix/shared" "$prefix/moved"
moved="$prefix/moved"
env -u LD_LIBRARY_PATH "$moved/bin/mapconv" "$moved/share/kelm/sample.asc" "$prefix/sample.dat" >/dev/null 2>&1
env -u LD_LIBRARY_PATH "$moved/bin/mapinfo" "$prefix/sample.dat" >/dev/null
env -u LD_LIBRARY_PATH "$moved/bin/gen_ascii" 1 4 3 "$prefix/small.asc" >/dev/null
env -u LD_LIBRARY_PATH "$moved/bin/kelm-virtual" --list | grep -qx vega ||
  { echo "kelm-virtual of the moved install does not list its shipped instruments" >&2; exit 1; }
[ -f "$moved/share/doc/Kelm/README.md" ] && [ -d "$moved/share/doc/Kelm/docs/guide" ] ||
  { echo "the README and docs/ are not installed" >&2; exit 1; }
step "mapconv, mapinfo, gen_ascii and kelm-virtual of the shared install ran from a moved prefix without LD_LIBRARY_PATH"
