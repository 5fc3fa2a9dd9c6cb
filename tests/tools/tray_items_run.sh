#!/usr/bin/env bash
# Runs a tray test binary with the desktop's pieces a tray needs: Xvfb with openbox, a private
# session bus, status-notifier-watcher, and a host registered with gdbus (standing in for the panel).
# Usage: tray_items_run.sh <test binary> [args…]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/e2e/xsession.sh"
trap 'xsession_stop' EXIT
xsession_start
tray_watcher_start test || { echo "FAIL: the tray did not start" >&2; exit 1; }
"$@"
