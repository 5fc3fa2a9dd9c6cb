#!/usr/bin/env bash
# A screen that changes size moves the notch and the panel; no new windows appear.
# Usage: notch_screen_resize_e2e.sh <velmora binary> <artifact folder>
set -euo pipefail
app=$1
artifacts=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/e2e/xsession.sh"
xsession_e2e "$artifacts"
fail() { echo "FAIL: $*" >&2; cp -f "$log" "$artifacts/resize-debug.log" 2>/dev/null || true; exit 1; }
geometry() { xwininfo -name "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width/{w=$2} /Height/{h=$2} END{print w"x"h"+"x"+"y}'; }
window_id() { xwininfo -name "$1" | awk '/Window id/{print $4}'; }
wait_geometry() { for i in $(seq 100); do [[ "$(geometry "$1")" == "$2" ]] && return 0; scope_nap 0.05; done; return 1; }

xsession_start --resizable
xsession_home "$work/home"
log=$work/debug.log
export PERCHKIT_DEBUG_LOG=$log

"$app" >"$work/app.txt" 2>&1 &
xsession_track $!
wait_for_log "$log" "overlay: notch shown" || fail "the notch never showed"
check "notch at the top centre of 1440" wait_geometry 'Velmora drop zone' "185x32+628+0"
panel_id=$(window_id 'Velmora panel')
zone_id=$(window_id 'Velmora drop zone')

xrandr -s 1280x800 || fail "xrandr could not resize the screen"
check "notch follows the 1280 screen" wait_geometry 'Velmora drop zone' "185x32+548+0"
check "panel follows the 1280 screen" wait_geometry 'Velmora panel' "901x426+190+0"
check "same panel window" test "$(window_id 'Velmora panel')" = "$panel_id"
check "same drop-zone window" test "$(window_id 'Velmora drop zone')" = "$zone_id"
check "still two overlay windows" test "$(xwininfo -root -tree | grep -c '("velmora" "Velmora")')" = 2

# The pointer logic follows the new geometry.
xdotool mousemove 640 16
wait_for_log "$log" "overlay: expand (unspecified)" 8 || fail "hover on the moved notch did not open"
echo "ok: hover on the moved notch opens"
xdotool mousemove 100 700
wait_for_log "$log" "overlay: collapse (mouse left)" 8 || fail "leaving did not close"
xrandr -s 1440x900
check "back at the top centre of 1440" wait_geometry 'Velmora drop zone' "185x32+628+0"
import -window root "$artifacts/after-resize.png"
echo PASS
