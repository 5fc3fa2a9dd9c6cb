#!/usr/bin/env bash
# The notch over a full-screen window. With "hide in full screen" off (the default) it stays on
# the screen and works there: hovering opens it, a click gives it the keyboard and Escape gives
# that back, files dragged onto it are taken; once the window leaves full screen the window
# manager stacks the notch again, out of its taskbar. With the setting on the notch hides.
# Under openbox, or the window manager given; with --compositor under xcompmgr too.
# Usage: notch_full_screen_e2e.sh <velmora binary> <artifact folder> <drag source binary>
#          [window manager] [--compositor]
set -euo pipefail
app=$1
artifacts=$2
drag_source=$3
export XSESSION_WM=${4:-openbox}
mode=${5:-}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/e2e/xsession.sh"
source "$here/drag_source.sh"

xsession_e2e "$artifacts"
xsession_start $mode
suffix=-$XSESSION_WM${mode:+-compositor}
echo "window manager: $(wmctrl -m | head -1)${mode:+, with xcompmgr}"
log=$work/debug.log
count() { grep -cF -- "$1" "$log" || true; }
# wait_more <text> <n>: until the log holds text more than n times.
wait_more() { log_wait 10 "$log" "$1" -gt "$2"; }
# The black pixels of the screen's row 5, where the notch is 185 px wide.
notch_row() { convert "$1" -crop 1440x1+0+5 +repage -fx '(r<0.05 && g<0.05 && b<0.05) ? 1 : 0' -format '%[fx:mean*w]' info:; }
notch_shown() { (( $(notch_row "$1") >= 180 )); }
notch_gone() { (( $(notch_row "$1") < 10 )); }
window_id() { printf '%d' "$(xwininfo -name "$1" | awk '/Window id/{print $4}')"; }
full_screen() { xwininfo -id "$1" | grep -q 'Width: 1440' && xwininfo -id "$1" | grep -q 'Height: 900'; }

# The window the user is in, in front, made full screen while the app runs.
xsession_front_window fstarget FsTarget "$work/xev.txt" || fail "no window in front"
target_id=$FRONT_WINDOW_ID

xsession_app "$work/home" "$log" "$work/app.out" "$app"
wait_for_log "$log" "overlay: notch shown" 30 || fail "the notch never showed"
xsession_wait 30 xwininfo -name 'Velmora drop zone' || fail "the drop zone never came"
shot_until "$work/before.png" notch_shown || fail "the notch is not on the screen ($(notch_row "$work/before.png") black pixels)"
echo "ok: the notch is on the screen ($(notch_row "$work/before.png") black pixels on row 5)"

wmctrl -r fstarget -b add,fullscreen
xsession_wait 10 full_screen "$target_id" || fail "the window did not go full screen"
check "the window in front is full screen and active" test "$(xdotool getactivewindow)" = "$target_id"
shot=$artifacts/full-screen$suffix.png
shot_until "$shot" notch_shown || fail "the notch is gone over the full-screen window ($(notch_row "$shot") black pixels)"
echo "ok: the notch stays over the full-screen window ($(notch_row "$shot") black pixels on row 5), shot at $shot"
check "the setting off, nothing hides the notch" bash -c "! grep -q 'overlay: hidden for full screen' '$log'"

# Hovering opens it over the window, and it covers its room there.
opens=$(count 'frames: open size reached')
xdotool mousemove 720 16
wait_more 'frames: open size reached' "$opens" || fail "hovering over the full-screen window did not open the notch"
mostly_dark() {
  convert "$1" -crop 960x280+240+40 +repage -fx '(r<0.12 && g<0.12 && b<0.12) ? 1 : 0' -format '%[fx:mean]' info: |
    awk '{exit !($1 > 0.7)}'
}
shot=$artifacts/full-screen-open$suffix.png
shot_until "$shot" mostly_dark || fail "the open panel is not on the screen over the full-screen window"
echo "ok: hovering opens the panel over the full-screen window, shot at $shot"
closes=$(count 'overlay: collapse')
xdotool mousemove 500 700
wait_more 'overlay: collapse' "$closes" || fail "leaving did not close the panel"
wait_for_log "$log" "frames: close settled" 10 || fail "the panel did not finish closing"
# Beside the notch, in the margin of its hover rectangle, too.
opens=$(count 'overlay: expand')
settled=$(count 'frames: close settled')
xdotool mousemove 624 10
wait_more 'overlay: expand' "$opens" || fail "hovering beside the notch over the full-screen window did not open it"
echo "ok: hovering beside the notch opens it"
closes=$(count 'overlay: collapse')
xdotool mousemove 500 700
wait_more 'overlay: collapse' "$closes" || fail "leaving did not close the panel"
wait_more 'frames: close settled' "$settled" || fail "the panel did not finish closing"

# A click opens it with the keyboard; Escape closes it and the window gets the keyboard back.
wmctrl -a fstarget
xsession_wait 10 bash -c "[[ \$(xdotool getactivewindow) == $target_id ]]" || fail "the window never got the keyboard"
panel_id=$(window_id 'Velmora panel')
entered=$(count 'frames: pointer entered')
opens=$(count 'frames: open size reached')
xdotool mousemove 720 12
wait_more 'frames: pointer entered' "$entered" || fail "the app never saw the pointer on the notch"
xdotool click 1
wait_more 'frames: open size reached' "$opens" || fail "a click did not open the notch"
check "the open panel has the keyboard" xsession_wait 10 bash -c "[[ \$(xdotool getwindowfocus -f) == $panel_id ]]"
xdotool key Escape
wait_for_log "$log" "overlay: collapse (esc)" 10 || fail "Escape did not close the panel"
check "the keyboard goes back to the full-screen window" \
  xsession_wait 10 bash -c "[[ \$(xdotool getactivewindow) == $target_id && \$(xdotool getwindowfocus -f) == $target_id ]]"
keys=$(grep -c KeyPress "$work/xev.txt" || true)
xdotool type --delay 20 ab
check "keys typed then reach the window" log_wait 10 "$work/xev.txt" KeyPress -gt "$keys"

# The window leaves full screen while the panel is open, and Escape comes with the pointer resting
# on the notch: the notch goes back to the window manager under a pointer that did not move, which
# is no hover. The panel stays closed and the window keeps the keyboard.
opens=$(count 'frames: open size reached')
pointer_walk 720 60
pointer_walk 720 12
wait_more 'frames: open size reached' "$opens" || fail "hovering did not open the notch over the full-screen window"
check "the open panel has the keyboard" xsession_wait 10 bash -c "[[ \$(xdotool getwindowfocus -f) == $panel_id ]]"
handed=$(count 'overlay: stacked by the window manager again')
wmctrl -r fstarget -b remove,fullscreen
xsession_wait 10 bash -c "! xwininfo -id $target_id | grep -q 'Width: 1440'" || fail "the window did not leave full screen"
expands=$(count 'overlay: expand')
xdotool key Escape
wait_for_log "$log" "overlay: collapse (esc)" 10 || fail "Escape did not close the panel"
wait_more 'overlay: stacked by the window manager again' "$handed" || fail "the notch was not handed back to the window manager"
check "the notch is mapped again" xsession_wait 10 bash -c "xwininfo -id $panel_id | grep -q IsViewable"
check "the keyboard goes back to the window" \
  xsession_wait 10 bash -c "[[ \$(xdotool getactivewindow) == $target_id && \$(xdotool getwindowfocus -f) == $target_id ]]"
# A hover open would come 0.2 s after the notch is back; a second and a half is room to spare.
stays_closed() { local i; for i in $(seq 30); do (( $(count 'overlay: expand') == expands )) || return 1; scope_nap 0.05; done; }
check "the panel stays closed under the resting pointer" stays_closed
keys=$(grep -c KeyPress "$work/xev.txt" || true)
xdotool type --delay 20 cd
check "and keys typed reach the window" log_wait 10 "$work/xev.txt" KeyPress -gt "$keys"

# Files dragged onto the notch from a window: the drag starts in it, the window in front goes
# full screen under the drag, and the drop lands on the notch over it.
echo "dropped" >"$work/dropped.txt"
wmctrl -r fstarget -b remove,fullscreen
drag_source_start "$drag_source" "$work/dropped.txt"
wmctrl -i -a "$DRAG_SOURCE_ID"
xsession_wait 10 bash -c "[[ \$(xdotool getactivewindow) == $DRAG_SOURCE_ID ]]" || fail "the drag source never came in front"
drag_source_begin
wmctrl -r fstarget -b add,fullscreen
wmctrl -i -a "$target_id"
xsession_wait 10 full_screen "$target_id" || fail "the window did not go full screen under the drag"
xsession_wait 10 bash -c "[[ \$(xdotool getactivewindow) == $target_id ]]" || fail "the full-screen window never came in front"
wait_more "overlay: stacked by the app over a full-screen window" 1 || fail "the notch was not stacked over the window"
for xy in "400 380" "600 140" "715 20"; do
  xdotool mousemove $xy
done
xsession_wait 10 drag_source_accepted || fail "the notch did not accept the drag"
xdotool mouseup 1
xsession_wait 10 drag_source_said "drag ended: accepted" || fail "the drop on the notch was refused"
shelf=$work/home/data/Velmora/shelf.json
check "the dropped file is on the shelf" xsession_wait 10 grep -qF '"name":"dropped.txt"' "$shelf"
xdotool mousemove 500 700

# Out of full screen the window manager stacks the notch again, and keeps it out of its taskbar.
handed=$(count 'overlay: stacked by the window manager again')
wmctrl -r fstarget -b remove,fullscreen
wait_more 'overlay: stacked by the window manager again' "$handed" || fail "the notch was not handed back to the window manager"
managed() {
  xprop -root _NET_CLIENT_LIST | grep -qi "$(printf '0x%x' "$(window_id "$1")")" \
    && xprop -id "$(window_id "$1")" _NET_WM_STATE | grep -q SKIP_TASKBAR
}
check "the window manager manages the panel, out of its taskbar" xsession_wait 10 managed 'Velmora panel'
check "and the drop zone" xsession_wait 10 managed 'Velmora drop zone'
shot_until "$work/after.png" notch_shown || fail "the notch is gone after full screen"
echo "ok: the notch is on the screen after full screen"
kill "$XSESSION_APP_PID"
wait "$XSESSION_APP_PID" 2>/dev/null || true

# With the setting on, a full-screen window hides the notch.
mkdir -p "$work/hiding/config/Velmora"
echo '{"hideInFullScreen": true}' >"$work/hiding/config/Velmora/defaults.json"
log=$work/hiding.log
wmctrl -i -a "$target_id"
xsession_app "$work/hiding" "$log" "$work/hiding.out" "$app"
wait_for_log "$log" "overlay: notch shown" 30 || fail "the notch never showed with the setting on"
xsession_wait 30 xwininfo -name 'Velmora drop zone' || fail "the drop zone never came with the setting on"
shot_until "$work/hiding-before.png" notch_shown || fail "the notch is not on the screen with the setting on"
wmctrl -r fstarget -b add,fullscreen
wait_for_log "$log" "overlay: hidden for full screen" 10 || fail "the full-screen window did not hide the notch"
shot=$artifacts/full-screen-hidden$suffix.png
shot_until "$shot" notch_gone || fail "the notch is still on the screen ($(notch_row "$shot") black pixels)"
echo "ok: the setting on, the notch hides over the full-screen window, shot at $shot"
wmctrl -r fstarget -b remove,fullscreen
wait_for_log "$log" "overlay: back after full screen" 10 || fail "the notch did not come back"
shot_until "$work/hiding-after.png" notch_shown || fail "the notch is not back on the screen"
echo "ok: and comes back after"
echo PASS
