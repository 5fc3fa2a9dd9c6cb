#!/usr/bin/env bash
# Configures and builds into build/ (BUILD_DIR overrides), with BUILD_JOBS jobs at once (default:
# one per core). BUILD_TYPE=RelWithDebInfo or Debug for a build with debug information.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-Release} "$@" >/dev/null
jobs=${BUILD_JOBS:-$(nproc)}
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "build.sh: BUILD_JOBS must be a whole number of at least 1, not '$jobs'" >&2; exit 2; }
cmake --build "$build" --parallel "$jobs"
