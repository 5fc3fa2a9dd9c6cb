#!/usr/bin/env bash
# A peek at the notch over a real window: the hover-open panel takes the keyboard, and screen
# time goes on crediting the window the user was in; when the panel closes the keyboard goes back
# to that window. Under openbox, or the window manager given.
# Usage: panel_peek_e2e.sh <velmora binary> <artifact folder> [window manager]
set -euo pipefail
app=$1
artifacts=$2
export XSESSION_WM=${3:-openbox}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/e2e/xsession.sh"

xsession_e2e "$artifacts"
xsession_start
echo "window manager: $(wmctrl -m | head -1)"
log=$work/debug.log

xsession_front_window peektarget PeekTarget "$work/xev.txt" || fail "no window in front"
target_id=$FRONT_WINDOW_ID

xsession_app "$work/home" "$log" "$work/app.out" "$app"
wait_for_log "$log" "overlay: notch shown" 30 || fail "the notch never showed"
wait_for_log "$log" "screen time: front wmclass:peektarget" 10 || fail "screen time did not see the target in front"

for peek in 1 2; do
  xdotool mousemove 720 16
  log_wait 8 "$log" 'overlay: expand' -ge "$peek" || true
  check "peek $peek: hovering opens the panel" test "$(grep -c 'overlay: expand' "$log")" -ge "$peek"
  panel_id=$(printf '%d' "$(xwininfo -name 'Velmora panel' | awk '/Window id/{print $4}')")
  check "peek $peek: the open panel has the keyboard" \
    xsession_wait 10 bash -c "[[ \$(xdotool getactivewindow) == $panel_id ]]"
  # Screen time has seen the panel take the keyboard, and looked through it.
  check "peek $peek: screen time looks through the panel" xsession_wait 10 bash -c \
    "(( \$(grep -c 'screen time: the panel in front, looked through to wmclass:peektarget' '$log') >= $peek ))"
  xdotool mousemove 500 700
  log_wait 8 "$log" 'overlay: collapse' -ge "$peek" || true
  check "peek $peek: the keyboard goes back to the window that had it" \
    xsession_wait 10 bash -c "[[ \$(xdotool getactivewindow) == $target_id ]]"
done
# Typing now reaches the window, not the panel.
xdotool type --delay 20 ab
check "keys typed after the peek reach the window" xsession_wait 10 grep -q 'KeyPress' "$work/xev.txt"

check "screen time never left the window during the peeks" \
  bash -c "! grep 'screen time: front' '$log' | grep -Ev 'front (named )?wmclass:peektarget'"
started=$(log_ms "$log" "screen time: front wmclass:peektarget")
kill "$XSESSION_APP_PID"
wait "$XSESSION_APP_PID" 2>/dev/null || true
ended=$(now_ms)
day=$(ls "$work/home/data/Velmora/screentime/"*.json | head -1)
seconds=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["wmclass:peektarget"]["seconds"])' "$day")
echo "credited to the window: $seconds s of $(( (ended - started) / 1000 )) s"
check "the time with the panel open is credited to the window" \
  python3 -c "import sys; sys.exit(not float('$seconds') >= ($ended - $started) / 1000 - 2)"
echo PASS
