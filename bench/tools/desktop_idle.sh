#!/usr/bin/env bash
# What global shortcuts and the launcher cost the running app: CPU and wake-ups of the whole
# process with four shortcuts grabbed and nothing happening, then while other windows open and
# close all the time (a churn of _NET_CLIENT_LIST changes, which the launcher gathers up before
# it reads the list again).
# Usage: bench/tools/desktop_idle.sh [seconds]   (VELMORA_BIN overrides the binary;
#        VELMORA_WINDOW_HELPER the helper that opens windows, default build/tests/insights/…)
set -euo pipefail
seconds=${1:-30}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../app/session.sh"
helper=${VELMORA_WINDOW_HELPER:-$here/../../build/tests/insights/velmora_window_helper}
[[ -x "$helper" ]] || { echo "no window helper at $helper" >&2; exit 1; }
mkdir -p "$XDG_CONFIG_HOME/Velmora"
cat >"$XDG_CONFIG_HOME/Velmora/defaults.json" <<'JSON'
{"toolShortcuts": {
  "notch": {"keyCode": 107, "modifiers": 6144, "display": "Ctrl+Alt+K"},
  "calc": {"keyCode": 99, "modifiers": 6144, "display": "Ctrl+Alt+C"},
  "music": {"keyCode": 109, "modifiers": 6144, "display": "Ctrl+Alt+M"},
  "stats": {"keyCode": 65476, "modifiers": 0, "display": "F7"}
}}
JSON
xsession_start
xdotool mousemove 50 850
export PERCHKIT_DEBUG_LOG=$bench_work/app.log
"$bench_app" >/dev/null 2>&1 &
pid=$!
xsession_track $pid
for _ in $(seq 200); do grep -q "shortcuts: 4 registered" "$PERCHKIT_DEBUG_LOG" 2>/dev/null && break; sleep 0.05; done
grep -q "shortcuts: 4 registered" "$PERCHKIT_DEBUG_LOG" || { echo "shortcuts were not registered" >&2; exit 1; }
sleep 4 # start-up work settles
echo "Four shortcuts grabbed, launcher following the window list, collapsed notch, ${seconds} s per window:"
measure_window $pid "$seconds" "nothing happening"
# Three windows open and close about five times a second.
(
  while :; do
    "$helper" churn-a:ChurnA churn-b:ChurnB churn-c:ChurnC >/dev/null &
    w=$!
    sleep 0.2
    kill $w 2>/dev/null
    wait $w 2>/dev/null || true
  done
) &
churn=$!
measure_window $pid "$seconds" "windows opening and closing"
kill $churn 2>/dev/null || true
wait $churn 2>/dev/null || true
awk '/^VmRSS/{printf "  RSS: %d KiB\n", $2}' /proc/$pid/status
