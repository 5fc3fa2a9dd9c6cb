#!/usr/bin/env bash
# Builds the Debian source and binary packages the way Debian does: an orig tarball made by
# `git archive` from HEAD (debian/ is export-ignored), the debian/ folder of the working tree
# beside it, and dpkg-buildpackage (debhelper, CMake build type None, dpkg-buildflags, -dbgsym
# packages; SOURCE_DATE_EPOCH from debian/changelog, so two builds give the same bytes).
# Prints the paths of the built .deb files, the main package last.
#   scripts/build-deb.sh [dpkg-buildpackage options]
#   BUILD_DEB_DIR: the output folder (default build-deb/)
#   BUILD_JOBS: how many jobs build and test at once (default: one per core), passed on as
#     DEB_BUILD_OPTIONS=parallel=N; the package build runs the tests that need no display or bus
#   DEB_BUILD_OPTIONS: as dpkg-buildpackage reads it (e.g. nocheck, to build without the tests)
# A compiler launcher such as ccache may come from the environment (CMAKE_CXX_COMPILER_LAUNCHER);
# the packaging itself needs none.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${BUILD_DEB_DIR:-$root/build-deb}
[[ -n "${VELMORA_SKIP_DEPS:-}" ]] || bash "$root/scripts/install-deps.sh"
cd "$root"
git diff --quiet HEAD -- . ':!debian' \
  || echo "build-deb: note: uncommitted changes outside debian/ are not in the orig tarball" >&2

source_name=$(dpkg-parsechangelog -l debian/changelog -SSource)
version=$(dpkg-parsechangelog -l debian/changelog -SVersion)
upstream=${version%-*}
upstream=${upstream#*:}
tree=$out/$source_name-$upstream
mkdir -p "$out"
rm -rf "$tree" "$out"/*.deb "$out"/*.ddeb "$out"/*.changes "$out"/*.buildinfo "$out"/*.dsc \
  "$out"/*.debian.tar.* "$out"/*.orig.tar.*

# git archive stamps every entry with the commit's time, and its own gzip writes no name or
# time, so the same commit gives the same tarball.
orig=$out/${source_name}_$upstream.orig.tar.gz
git archive --format=tar.gz --prefix="$source_name-$upstream/" -o "$orig" HEAD
tar -xzf "$orig" -C "$out"
[[ ! -e "$tree/debian" ]] || { echo "build-deb: the orig tarball holds debian/" >&2; exit 1; }
git ls-files -z debian | xargs -0 cp --parents -t "$tree"

# BUILD_JOBS wins over a parallel= already in DEB_BUILD_OPTIONS; with neither, one job per core.
if [[ -n "${BUILD_JOBS:-}" || " ${DEB_BUILD_OPTIONS:-} " != *" parallel="* ]]; then
  jobs=${BUILD_JOBS:-$(nproc)}
  [[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "build-deb: BUILD_JOBS must be a whole number of at least 1, not '$jobs'" >&2; exit 2; }
  options=$(tr ' ' '\n' <<<"${DEB_BUILD_OPTIONS:-}" | grep -v -e '^parallel=' -e '^$' | tr '\n' ' ' || true)
  export DEB_BUILD_OPTIONS="${options}parallel=$jobs"
fi
(cd "$tree" && dpkg-buildpackage -us -uc "$@") >"$out/build.log" 2>&1 \
  || { tail -n 40 "$out/build.log" >&2; echo "build-deb: dpkg-buildpackage failed (see $out/build.log)" >&2; exit 1; }
ls "$out"/*.deb | grep -v "/${source_name}_" || true
ls "$out/${source_name}_"*.deb
