#!/usr/bin/env bash
# The notch out of the way, driven at a hand's pace: its hit margins still catch the pointer after
# other windows map and restack; a panel that opened with the pointer elsewhere closes once the
# pointer moves anywhere outside it (and stays while it rests); a click into another window
# while the panel is open leaves the keyboard in that window, and a click on the bare desktop
# gives it back to the window that had it.
# Usage: notch_out_of_the_way_e2e.sh <velmora binary> <artifact folder> [window manager] [--compositor]
set -euo pipefail
app=$1
artifacts=$2
mode=
export XSESSION_WM=openbox
for arg in "${@:3}"; do
  case $arg in
    --compositor) mode=$arg ;;
    *) XSESSION_WM=$arg ;;
  esac
done
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/e2e/xsession.sh"

xsession_e2e "$artifacts"
xsession_start $mode
suffix=-$XSESSION_WM${mode:+-compositor}
echo "window manager: $(wmctrl -m | head -1)${mode:+, with xcompmgr}"
home=$work/home
log=$work/debug.log
count() { grep -cF -- "$1" "$log" || true; }
# wait_more <text> <n>: until the log holds text more than n times.
wait_more() { log_wait 10 "$log" "$1" -gt "$2"; }
id_of() { printf '%d' "$(xwininfo -name "$1" | awk '/Window id/{print $4}')"; }
active_is() { [[ $(xdotool getactivewindow 2>/dev/null) == "$1" ]]; }
# close_by_leaving: the pointer out of the open panel and away, then the close settles.
close_by_leaving() {
  local settled
  settled=$(count 'frames: close settled')
  pointer_walk 1320 820 8 15
  wait_more 'frames: close settled' "$settled" || fail "the panel did not close after the pointer left ($1)"
}

xsession_app "$home" "$log" "$work/app.out" "$app"
wait_for_log "$log" "overlay: notch shown" 30 || fail "the notch never showed"
wait_for_log "$log" "startup: first paint" 30 || fail "the notch was never painted"
xsession_wait 30 xwininfo -name 'Velmora drop zone' || fail "the drop zone never came"
xdotool mousemove 1320 820

# The hit rectangle's margins (6 px beside the notch, 4 px below it) after windows mapped and were
# raised since the app started: a wide one under the notch, then another raised over it.
margins_open() {
  local spot what=$1 opens
  for spot in "816 12" "623 15" "720 34"; do
    opens=$(count 'frames: open size reached')
    # In from below and outside: the margin is the first of the hit rectangle the pointer meets.
    read -r x y <<<"$spot"
    pointer_walk $(( x < 720 ? x - 40 : x + 40 )) 200 8 15
    pointer_walk "$x" "$y" 3 20
    [[ $spot == "720 34" ]] && xdotool click 1
    wait_more 'frames: open size reached' "$opens" || fail "the margin at $spot opened nothing $what"
    close_by_leaving "margin at $spot"
  done
  echo "ok: the margins open the notch $what"
}
xsession_client_window wide 1400x300+0+0 button "$work/xev-wide.txt" || fail "the wide window was not managed"
margins_open "after a wide window mapped under it"
xsession_client_window second 600x200+400+40 button "$work/xev-second.txt" || fail "the second window was not managed"
wmctrl -a wide
margins_open "after another window mapped and one was raised"
check "no click of those reached the windows below" bash -c "! grep -q ButtonPress '$work/xev-wide.txt' '$work/xev-second.txt'"
wmctrl -c wide
wmctrl -c second

# Opened with the pointer elsewhere (a second launch does what the tray's "Open notch" does): the
# panel stays while the pointer rests, and closes once it moves in steps anywhere outside it.
pointer_walk 1200 700 8 15
opens=$(count 'frames: open size reached')
closes=$(count 'overlay: collapse')
(xsession_home "$home" && PERCHKIT_DEBUG_LOG=$work/second.log exec timeout 30 "$app") >"$work/second.out" 2>&1 ||
  fail "the second launch failed: $(cat "$work/second.out")"
wait_for_log "$log" "overlay: expand (second launch)" 10 || fail "the second launch did not open the panel"
wait_more 'frames: open size reached' "$opens" || fail "the panel did not finish opening"
check "the resting pointer leaves the panel open" test "$(count 'overlay: collapse')" -eq "$closes"
closes=$(count 'overlay: collapse (mouse left)')
pointer_walk 1300 780 4 20
pointer_walk 1100 860 4 20
wait_more 'overlay: collapse (mouse left)' "$closes" || fail "moving the pointer elsewhere never closed the panel"
echo "ok: the panel opened without the pointer closes when the pointer moves elsewhere"

# The keyboard after a click outside. A: the window typed in; B: a window just below the open
# panel's hit rectangle (x 235 to 1206, down to y 411 on this 1440 x 900 screen), clicked on the
# way out before the timed close.
xsession_client_window first 300x200+80+600 keyboard "$work/xev-first.txt" || fail "window A was not managed"
xsession_client_window below 500x200+480+427 keyboard "$work/xev-below.txt" || fail "window B was not managed"
first_id=$(id_of first)
below_id=$(id_of below)
open_from_a() {
  local opens
  wmctrl -a first
  xsession_wait 10 active_is "$first_id" || fail "window A never became active"
  opens=$(count 'frames: open size reached')
  pointer_walk 720 200 8 15
  pointer_walk 720 16 4 20
  wait_more 'frames: open size reached' "$opens" || fail "hovering did not open the notch"
  check "the open panel has the keyboard" xsession_wait 10 bash -c "[[ \$(xdotool getwindowfocus -f) == $(id_of 'Velmora panel') ]]"
}
# click_out <inside x y> <outside x y>: the panel opened from window A, the pointer to a point just
# inside its hit rectangle, then out and a click at once, in one go, before the timed close. A
# machine too busy for that closes it by the pointer leaving first: the walk is made again.
click_out() {
  local attempt outside left
  for attempt in 1 2 3; do
    open_from_a
    pointer_walk "$1" "$2" 8 15
    outside=$(count 'overlay: collapse (click outside)')
    left=$(count 'overlay: collapse (mouse left)')
    xte "mousemove $(( ($1 + $3) / 2 )) $(( ($2 + $4) / 2 ))" 'usleep 15000' "mousemove $3 $4" 'mouseclick 1'
    log_wait 10 "$log" "overlay: collapse" -gt $((outside + left)) ||
      fail "the click at $3,$4 did not close the panel"
    (( $(count 'overlay: collapse (click outside)') > outside )) && return 0
    echo "attempt $attempt: the panel closed as the pointer left, before the click at $3,$4"
  done
  fail "three times the panel closed before the click at $3,$4"
}

# A click on window B, just below the panel's lower edge.
decided=$(count 'overlay: keyboard after the click')
click_out 720 400 720 436
wait_more 'overlay: keyboard after the click' "$decided" || fail "the app never settled the keyboard after the click"
grep -F 'overlay: keyboard after the click' "$log" | tail -n1
check "window B, clicked, has the keyboard" xsession_wait 10 active_is "$below_id"
xdotool key x
check "typing goes to window B" xsession_wait 10 grep -q KeyPress "$work/xev-below.txt"
check "and not to window A" bash -c "! grep -q KeyPress '$work/xev-first.txt'"

# A click on the bare desktop, beside the panel, gives the keyboard to nothing: it goes back to A.
click_out 1196 300 1236 300
check "window A has the keyboard again" xsession_wait 10 active_is "$first_id"
cp -f "$log" "$artifacts/out-of-the-way$suffix.log"
echo PASS
