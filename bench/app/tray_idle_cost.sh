#!/usr/bin/env bash
# Idle cost of the collapsed app on a desktop with a tray: three global shortcuts stored (and
# grabbed), the desktop's status-notifier watcher with a host, and one tray item of another
# application present. Reports CPU ticks and wake-ups per thread over the window (60 s by
# default), and every D-Bus message the app sent in it: with the tray page closed (it is opened
# once with its key and closed before the window) nothing may ask the tray item or the watcher
# anything.
# Usage: bench/app/tray_idle_cost.sh [seconds]
#   VELMORA_BIN overrides the app, VELMORA_TRAY_FIXTURE the tray application (default: the
#   tests' own, build/tests/tools/tray_fixture_app).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/bench/app/session.sh" --on-bus "$@"
seconds=${1:-60}
bench_count seconds "$seconds"
tray_app=${VELMORA_TRAY_FIXTURE:-$root/build/tests/tools/tray_fixture_app}
[[ -x "$tray_app" ]] || { echo "no tray application at $tray_app (set VELMORA_TRAY_FIXTURE)" >&2; exit 1; }
xsession_start
xdotool mousemove 50 850

# The desktop's tray: the watcher and a host standing in for the panel.
tray_watcher_start bench
registered_items() {
  gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems
}
"$tray_app" >"$bench_work/tray.log" 2>&1 &
xsession_track $!
for _ in $(seq 300); do registered_items | grep -q "\['" && break; sleep 0.1; done
registered_items | grep -q "\['" || { echo "the tray item did not register" >&2; exit 1; }

# Three stored shortcuts (Ctrl+Alt = 6144; keysyms k, F8, Super+F7).
mkdir -p "$XDG_CONFIG_HOME/Velmora"
cat >"$XDG_CONFIG_HOME/Velmora/defaults.json" <<'JSON'
{"toolShortcuts": {
  "dashboard": {"keyCode": 107, "modifiers": 6144, "display": "Ctrl+Alt+K"},
  "stats": {"keyCode": 65477, "modifiers": 6144, "display": "Ctrl+Alt+F8"},
  "menuBar": {"keyCode": 65476, "modifiers": 256, "display": "Super+F7"}
}}
JSON
log=$bench_work/app.log
unset PERCHKIT_DEMO PERCHKIT_START_EXPANDED PERCHKIT_START_TAB PERCHKIT_PIN_EXPANDED
PERCHKIT_DEBUG_LOG=$log "$bench_app" >/dev/null 2>&1 &
pid=$!
xsession_track $pid
wait_for_log "$log" "shortcuts: 3 registered" 30 || { echo "the shortcuts were not registered" >&2; exit 1; }
sleep 4 # start-up work settles
# Open the tray page once with its key and close it again: what it followed must be let go.
xdotool key super+F7
wait_for_log "$log" "overlay: expand (shortcut)" 20 || { echo "Super+F7 did not open the tray page" >&2; exit 1; }
sleep 3
xdotool key super+F7
wait_for_log "$log" "overlay: collapse (shortcut)" 20 || { echo "Super+F7 did not close the tray page" >&2; exit 1; }
sleep 4 # the collapse animation ends

# Every message the app sends during the window (from each of its bus connections).
app_names=()
for name in $(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.ListNames | grep -oE "':[0-9.]+'" | tr -d "'"); do
  owner=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.GetConnectionUnixProcessID "$name" 2>/dev/null | sed -E 's/.*uint32 ([0-9]+).*/\1/' || true)
  if [[ "$owner" == "$pid" ]]; then app_names+=("$name"); fi
done
(( ${#app_names[@]} )) || { echo "the app is not on the session bus" >&2; exit 1; }
rules=()
for name in "${app_names[@]}"; do rules+=("sender='$name'"); done
dbus-monitor --session "${rules[@]}" >"$bench_work/bus.log" 2>&1 &
monitor=$!
xsession_track $monitor
sleep 1

before=$(thread_costs $pid)
sleep "$seconds"
after=$(thread_costs $pid)
kill $monitor 2>/dev/null || true
wait $monitor 2>/dev/null || true

echo "Idle, collapsed, tray page opened once and closed, 3 shortcuts grabbed, 1 tray item present, ${seconds} s" \
  "(clock ticks are 1/$(getconf CLK_TCK) s):"
report_costs "$before" "$after" "$seconds"
# (The bus's NameAcquired/NameLost to the monitor itself are not the app's.)
grep -E '^(method call|method return|error|signal)' "$bench_work/bus.log" | grep -v 'sender=org.freedesktop.DBus' \
  >"$bench_work/sent.log" || true
sent=$(wc -l <"$bench_work/sent.log")
echo "  D-Bus messages the app (${app_names[*]}) sent in the window: $sent"
sed -E 's/time=[0-9.]+ //; s/serial=[0-9]+ //; s/^/    /' "$bench_work/sent.log" | sort | uniq -c | head -20
awk '/^VmRSS/{printf "  RSS: %d KiB\n", $2}' /proc/$pid/status
