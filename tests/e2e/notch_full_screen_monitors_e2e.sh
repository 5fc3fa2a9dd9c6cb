#!/usr/bin/env bash
# Two monitors, a full-screen window on the notch's (the left, primary) one and the keyboard in a
# window on the other: full screen is the state of the notch's monitor, whichever window has the
# keyboard. With "hide in full screen" off the notch stays shown and opens on hover; with it on it
# stays hidden. The panel opened by a click over the full-screen window takes the keyboard, and
# screen time goes on crediting the full-screen window meanwhile.
# Usage: notch_full_screen_monitors_e2e.sh <velmora binary> <artifact folder> [window manager]
set -euo pipefail
app=$1
artifacts=$2
export XSESSION_WM=${3:-openbox}
export XSESSION_MONITORS=2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/e2e/xsession.sh"

xsession_e2e "$artifacts"
xsession_start
suffix=-$XSESSION_WM
echo "window manager: $(wmctrl -m | head -1); monitors: $(xrandr --listmonitors | tail -n +2 | awk '{print $2 $3}' | tr '\n' ' ')"
log=$work/debug.log
count() { grep -cF -- "$1" "$log" || true; }
wait_more() { log_wait 10 "$log" "$1" -gt "$2"; }
# The black pixels of row 5 across the left monitor, where the notch is 185 px wide.
notch_row() { convert "$1" -crop 1440x1+0+5 +repage -fx '(r<0.05 && g<0.05 && b<0.05) ? 1 : 0' -format '%[fx:mean*w]' info:; }
notch_shown() { (( $(notch_row "$1") >= 180 )); }
notch_gone() { (( $(notch_row "$1") < 10 )); }
full_screen() { xwininfo -id "$1" | grep -q 'Width: 1440' && xwininfo -id "$1" | grep -q 'Height: 900'; }
active_is() { [[ $(xdotool getactivewindow 2>/dev/null) == "$1" ]]; }
# glide <x> <y>: the pointer there as a hand moves it, 6 px every 20 ms.
glide() { pointer_walk "$1" "$2" 6 20; }

# The window the user works in on the right monitor, and the one made full screen on the left.
xsession_client_window other 300x200+1900+300 keyboard "$work/xev-other.txt" || fail "no window on the right monitor"
other_id=$(printf '%d' "$(xwininfo -name other | awk '/Window id/{print $4}')")
xdotool set_window --classname other --class Other "$other_id"
xsession_front_window fstarget FsTarget "$work/xev.txt" || fail "no window in front"
target_id=$FRONT_WINDOW_ID
wmctrl -r fstarget -b add,fullscreen
xsession_wait 10 full_screen "$target_id" || fail "the window did not go full screen"
check "the full-screen window fills the left monitor" bash -c "xwininfo -id $target_id | grep -q 'Absolute upper-left X:  0'"

xsession_app "$work/home" "$log" "$work/app.out" "$app"
wait_for_log "$log" "overlay: notch shown" 30 || fail "the notch never showed"
xsession_wait 30 xwininfo -name 'Velmora drop zone' || fail "the drop zone never came"
wait_for_log "$log" "overlay: stacked by the app over a full-screen window" 10 || fail "the notch was not stacked over the full-screen window"
wait_for_log "$log" "screen time: front wmclass:fstarget" 10 || fail "screen time did not see the full-screen window in front"
started=$(log_ms "$log" "screen time: front wmclass:fstarget")

# The pointer comes to the notch and clicks: the panel opens with the keyboard; screen time stays
# with the full-screen window. On a busy machine the hover delay may open it before the click
# lands, so what counts is that it opened since the pointer set out, by either.
xdotool mousemove 700 400
opens=$(count 'frames: open size reached')
glide 720 12
wait_for_log "$log" "frames: pointer entered" 10 || fail "the app never saw the pointer on the notch"
xdotool click 1
wait_more 'frames: open size reached' "$opens" || fail "neither resting on the notch nor a click on it opened it"
check "the panel opened once, by the hover or the click" test "$(count 'overlay: expand')" -eq 1
panel_id=$(printf '%d' "$(xwininfo -name 'Velmora panel' | awk '/Window id/{print $4}')")
check "the open panel has the keyboard" xsession_wait 10 bash -c "[[ \$(xdotool getwindowfocus -f) == $panel_id ]]"
echo "active window while the panel holds the keyboard: $(xdotool getactivewindow 2>/dev/null || echo none)"
sleep 3 # time with the panel open, to be credited
xdotool key Escape
wait_for_log "$log" "overlay: collapse (esc)" 10 || fail "Escape did not close the panel"
check "the keyboard goes back to the full-screen window" xsession_wait 10 active_is "$target_id"
check "screen time never left the full-screen window" \
  bash -c "! grep 'screen time: front' '$log' | grep -Ev 'front (named )?wmclass:fstarget'"

# The user clicks into the window on the right monitor.
glide 2000 400
xdotool click 1
check "the window on the right monitor has the keyboard" xsession_wait 10 active_is "$other_id"
wait_for_log "$log" "screen time: front wmclass:other" 10 || fail "screen time did not follow the keyboard"
ended=$(log_ms "$log" "screen time: front wmclass:other")
shot=$artifacts/monitors-full-screen$suffix.png
shot_until "$shot" notch_shown || fail "the notch is gone over the full-screen window ($(notch_row "$shot") black pixels)"
echo "ok: the notch stays shown with the keyboard on the other monitor ($(notch_row "$shot") black pixels on row 5), shot at $shot"
check "the notch stays stacked over the full-screen window" \
  bash -c "! grep -q 'overlay: stacked by the window manager again' '$log'"
check "the setting off, nothing hides the notch" bash -c "! grep -q 'overlay: hidden for full screen' '$log'"
opens=$(count 'frames: open size reached')
glide 720 16
wait_more 'frames: open size reached' "$opens" || fail "hovering did not open the notch"
echo "ok: hovering opens the notch over the full-screen window with the keyboard on the other monitor"
glide 720 500
xdotool click 1 # a click outside closes it whatever way the pointer left
wait_for_log "$log" "overlay: collapse" 10 || fail "the panel did not close"

kill "$XSESSION_APP_PID"
wait "$XSESSION_APP_PID" 2>/dev/null || true
day=$(ls "$work/home/data/Velmora/screentime/"*.json | head -1)
seconds=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["wmclass:fstarget"]["seconds"])' "$day")
echo "credited to the full-screen window: $(printf '%.1f' "$seconds") s of $(awk -v ms=$((ended - started)) 'BEGIN {printf "%.1f", ms / 1000}') s in front"
check "the time with the panel open over it is credited to the full-screen window" \
  python3 -c "import sys; sys.exit(not float('$seconds') >= ($ended - $started) / 1000 - 2)"

# With the setting on the notch hides, and stays hidden with the keyboard on the other monitor.
mkdir -p "$work/hiding/config/Velmora"
echo '{"hideInFullScreen": true}' >"$work/hiding/config/Velmora/defaults.json"
log=$work/hiding.log
xsession_app "$work/hiding" "$log" "$work/hiding.out" "$app"
wait_for_log "$log" "overlay: hidden for full screen" 30 || fail "the full-screen window did not hide the notch"
wmctrl -i -a "$target_id"
check "the full-screen window has the keyboard" xsession_wait 10 active_is "$target_id"
glide 2000 400
xdotool click 1
check "the window on the right monitor has the keyboard again" xsession_wait 10 active_is "$other_id"
shot=$artifacts/monitors-full-screen-hidden$suffix.png
shot_until "$shot" notch_gone || fail "the notch is on the screen ($(notch_row "$shot") black pixels)"
check "the notch never came back" bash -c "! grep -q 'overlay: back after full screen' '$log'"
echo "ok: the setting on, the notch stays hidden ($(notch_row "$shot") black pixels on row 5), shot at $shot"
wmctrl -i -r "$target_id" -b remove,fullscreen
wait_for_log "$log" "overlay: back after full screen" 10 || fail "the notch did not come back after full screen"
shot_until "$work/hiding-after.png" notch_shown || fail "the notch is not back on the screen"
echo "ok: and comes back once the window leaves full screen"
echo PASS
