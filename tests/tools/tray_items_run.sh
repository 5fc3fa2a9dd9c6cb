#!/usr/bin/env bash
# Runs a tray test binary with the desktop's pieces a tray needs: Xvfb with openbox, a session
# bus, status-notifier-watcher, and a host registered with gdbus (standing in for the panel).
# Usage: tray_items_run.sh <test binary> [args…]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [[ "${1:-}" != --inside ]]; then
  source "$here/../../scripts/e2e/xsession.sh"
  trap 'xsession_stop' EXIT
  xsession_start
  dbus-run-session -- bash "${BASH_SOURCE[0]}" --inside "$@"
  exit $?
fi
shift
status-notifier-watcher >/dev/null 2>&1 &
watcher=$!
trap 'kill $watcher 2>/dev/null || true' EXIT
owner() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null | grep -q true
}
for _ in $(seq 300); do owner org.kde.StatusNotifierWatcher && break; sleep 0.1; done
owner org.kde.StatusNotifierWatcher || { echo "FAIL: no status-notifier-watcher" >&2; exit 1; }
gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
  --method org.kde.StatusNotifierWatcher.RegisterStatusNotifierHost org.kde.StatusNotifierHost-test >/dev/null
"$@"
