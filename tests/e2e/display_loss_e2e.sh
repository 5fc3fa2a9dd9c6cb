#!/usr/bin/env bash
# The X server goes away while the app runs (as the end of an xinit session does): Qt ends the
# process without a quit, and the screen time counted until then is on disk all the same.
# Usage: display_loss_e2e.sh <velmora binary> <artifact folder>
set -euo pipefail
app=$1
artifacts=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/e2e/xsession.sh"
xsession_e2e "$artifacts"

first=${#XSESSION_PIDS[@]}
xsession_start
xserver=${XSESSION_PIDS[$first]}
log=$work/debug.log

xsession_front_window losstarget LossTarget || fail "no window in front"

xsession_app "$work/home" "$log" "$work/app.out" "$app"
pid=$XSESSION_APP_PID
wait_for_log "$log" "overlay: notch shown" 30 || fail "the notch never showed"
wait_for_log "$log" "screen time: front wmclass:losstarget" 10 || fail "screen time did not see the target in front"
started=$(now_ms)
# The time to be counted: well short of the minute after which the tracker saves by itself.
sleep 8
kill -KILL "$xserver"
ended=$(now_ms)
for i in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; scope_nap 0.05; done
check "the app ended with its display" bash -c "! kill -0 $pid 2>/dev/null"
check "it saved as it ended" grep -qE "quit: (the X server went|ending without a quit); saving" "$log"
check "every store was saved" grep -qF "quit: every store saved" "$log"
day=$(ls "$work/home/data/Velmora/screentime/"*.json | head -1)
seconds=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["wmclass:losstarget"]["seconds"])' "$day")
echo "figure: on disk after the X server went: $seconds s of $(( (ended - started) / 1000 )) s in front"
check "the time until the display went is on disk" test "${seconds%.*}" -ge 7
