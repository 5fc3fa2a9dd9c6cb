#!/usr/bin/env bash
# Builds the Debian package (velmora_<version>-<revision>_<arch>.deb) in build-deb/ and prints its
# path: a Release distribution build (-DVELMORA_AD_HOC_BUILD=OFF: a package leaves updates to
# the package manager) without tests or benchmarks, with Debian's hardening flags.
#   scripts/build-deb.sh [cmake options]   BUILD_DEB_DIR: the build folder; BUILD_JOBS: jobs
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DEB_DIR:-$root/build-deb}
bash "$root/scripts/install-deps.sh"
# Debian's own compiler and linker flags (fortify, stack protector, relro, bind now), with the
# source folder mapped away in the debug information.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cd "$root"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS LDFLAGS
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DVELMORA_AD_HOC_BUILD=OFF -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF "$@" >/dev/null
cmake --build "$build" --parallel "${BUILD_JOBS:-$(nproc)}"
(cd "$build" && rm -f velmora_*.deb && cpack -G DEB >/dev/null)
ls "$build"/velmora_*.deb
