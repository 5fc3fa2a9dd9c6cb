#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, and runs every test (unit, widget,
# D-Bus and X11 end-to-end). BUILD_JOBS sets how many jobs build and test at once (default: one per
# core).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" -DVELMORA_WERROR=ON
cd "$build"
ctest --output-on-failure --parallel "${BUILD_JOBS:-$(nproc)}" --timeout 600 "$@"
