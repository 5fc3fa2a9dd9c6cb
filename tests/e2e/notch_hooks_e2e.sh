#!/usr/bin/env bash
# The shell's start-up and test hooks, run as a user would set them.
# Usage: notch_hooks_e2e.sh <velmora binary> <artifact folder>
set -euo pipefail
app=$1
artifacts=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/e2e/xsession.sh"
xsession_e2e "$artifacts"

# Each run gets its own empty home: no user data at all.
run_app() {
  local name=$1; shift
  xsession_app "$work/$name" "$work/$name.log" "$work/$name.out" "$app" "$@"
  eval "${name}_pid=$XSESSION_APP_PID"
}

xsession_start

# The scripted hover drives the pointer logic itself and quits; during a pretended call it
# must not open on hover, nor on the finished timer.
run_app hover PERCHKIT_TEST_HOVER=1
run_app call PERCHKIT_TEST_HOVER=1 PERCHKIT_TEST_CALL=1
set +e
wait "$hover_pid"; hover_rc=$?
wait "$call_pid"; call_rc=$?
set -e
check "the hover hook quits by itself" test "$hover_rc" = 0
check "the call run quits by itself" test "$call_rc" = 0
h=$work/hover.log
c=$work/call.log
for line in "test: hover over the notch (call=false)" "overlay: expand (unspecified)" "overlay: collapse (test reset)" \
            "test: timer finished (call=false)" "overlay: expand (timer finished)" "test: done"; do
  check "hover run logs '$line'" grep -qF "$line" "$h"
done
check "call run logs the call" grep -qF "test: hover over the notch (call=true)" "$c"
check "quiet: camera counted busy" grep -qF "quiet: fullScreen=false cameraBusyElsewhere=true" "$c"
check "no hover open during a call" bash -c "! grep -qF 'overlay: expand' '$c'"
check "call run still finishes" grep -qF "test: done" "$c"

# Opens at start on a named tool, pinned, over the demo backdrop, in demo mode.
run_app start PERCHKIT_DEMO=1 PERCHKIT_START_EXPANDED=1 PERCHKIT_START_TAB=calc PERCHKIT_PIN_EXPANDED=1 PERCHKIT_BACKDROP=1
wait_for_log "$work/start.log" "overlay: expand (unspecified)" 5 || fail "PERCHKIT_START_EXPANDED did not open the panel"
wait_for_log "$work/start.log" "frames: open size reached" 10 || fail "the panel did not finish opening"
echo "ok: opens at start"
# Into the panel and out again: the app says it saw the pointer leave and kept the panel open.
xdotool mousemove 600 200
xdotool mousemove 100 850
wait_for_log "$work/start.log" "overlay: stays open, pinned (mouse left)" 10 || fail "the pointer leaving was not seen"
check "the pinned panel ignores the pointer leaving" bash -c "! grep -q 'overlay: collapse' '$work/start.log'"
xdotool mousemove 100 870
xdotool click 1
wait_for_log "$work/start.log" "overlay: stays open, pinned (click outside)" 10 || fail "the click outside was not seen"
check "the pinned panel ignores a click outside" bash -c "! grep -q 'overlay: collapse' '$work/start.log'"

shot=$artifacts/start-expanded.png
import -window root "$shot"
read -r r g b <<<"$(pixel "$shot" 100 850)"
check "the demo backdrop covers the screen" test $((b)) -gt $((r + 40))
read -r r g b <<<"$(pixel "$shot" 300 300)"
check "the open panel lies over the backdrop" test $((r)) -lt 40 -a $((b)) -lt 45
check "the panel is on the calculator" bash -c "convert '$shot' -crop 200x30+280+12 -format '%[fx:maxima.r]' info: | awk '{exit !(\$1 > 0.8)}'"
# A click inside makes sure the panel has the keyboard after the click outside.
panel_id=$(printf '%d' "$(xwininfo -name 'Velmora panel' | awk '/Window id/{print $4}')")
xdotool mousemove 600 200
xdotool click 1
xsession_wait 10 bash -c "[[ \$(xdotool getactivewindow) == $panel_id ]]" || fail "the panel did not take the keyboard"
xdotool key Escape
wait_for_log "$work/start.log" "overlay: collapse (esc)" 8 || fail "Escape did not close the pinned panel"
echo "ok: Escape closes the pinned panel"
kill "$start_pid"

# A running focus block is a live activity: the shell widens by 68 px each side, and so does
# the part of the screen where hovering opens the panel.
xdotool mousemove 100 850
run_app live PERCHKIT_POMODORO_TEST=600
wait_for_log "$work/live.log" "overlay: notch shown" 5 || fail "the live run never showed the notch"
shot=$artifacts/live-activity.png
# Until the shell has widened and stopped moving: two pictures of the notch's row alike.
widened() {
  import -window root "$shot"
  convert "$shot" -crop 400x32+520+0 +repage "$work/row.png"
  read -r r g b <<<"$(pixel "$shot" 565 16)"
  if ((r + g + b < 40)) && [[ -f "$work/row-before.png" ]] \
    && compare -metric AE "$work/row.png" "$work/row-before.png" null: 2>/dev/null; then
    return 0
  fi
  mv "$work/row.png" "$work/row-before.png"
  return 1
}
xsession_wait 20 widened || true
read -r r g b <<<"$(pixel "$shot" 565 16)"
check "the shell is widened for the focus block" test $((r + g + b)) -lt 40
read -r r g b <<<"$(pixel "$shot" 550 16)"
check "and no wider" test $((r + g + b)) -gt 600
xdotool mousemove 562 16
wait_for_log "$work/live.log" "overlay: expand (unspecified)" 8 || fail "hovering beside the notch did not open"
echo "ok: hovering beside the notch opens while an activity shows"
kill "$live_pid"

# A scripted meeting two minutes ahead stands in for the calendar: full access without asking,
# and its heads-up opens the panel at the start.
run_app meeting PERCHKIT_TEST_MEETING=120
wait_for_log "$work/meeting.log" "calendar: heads-up for Design review starting" 20 \
  || fail "the scripted meeting was not announced"
wait_for_log "$work/meeting.log" "overlay: expand (meeting heads-up)" 10 || fail "the heads-up did not open the panel"
# The permissions line comes once the start has settled, after the heads-up on a fast start.
wait_for_log "$work/meeting.log" "permissions: calendar=" 20 || fail "no permissions line"
check "the scripted meeting needs no calendar access" grep -qF "permissions: calendar=3 reminders=0" "$work/meeting.log"
kill "$meeting_pid"

# The start-up permission line reports the calendar and reminders access the app really has:
# a readable calendar folder chosen earlier gives both.
mkdir -p "$work/calendar/config/Velmora" "$work/folder/home"
printf '{"calendarFolder": "%s"}' "$work/folder" > "$work/calendar/config/Velmora/defaults.json"
run_app calendar
wait_for_log "$work/calendar.log" "permissions:" 5 || fail "no permission line"
check "the permission line reports calendar and reminders access" \
  grep -qF "permissions: calendar=3 reminders=3" "$work/calendar.log"
echo PASS
