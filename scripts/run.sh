#!/usr/bin/env bash
# Installs what is missing, builds, and starts Velmora on the current display.
# PERCHKIT_DEMO=1 runs it on sample data.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
exec "${BUILD_DIR:-$root/build}/bin/velmora" "$@"
