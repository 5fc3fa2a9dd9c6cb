#!/usr/bin/env bash
# The notch under a real X server with openbox (or the window manager given): size and place,
# hover open and timed close, the open panel left at a hand's pace, click-through, close reasons.
# With --compositor also under xcompmgr.
# Usage: notch_overlay_e2e.sh <velmora binary> <artifact folder> [window manager] [--compositor]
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
fail() {
  echo "FAIL: $*" >&2
  cp -f "$log" "$artifacts/debug${suffix:-}.log" 2>/dev/null || true
  { wmctrl -m | head -1; xdotool getmouselocation; xwininfo -name clicktarget | grep -E 'Window id|Absolute|Width|Height|Map State'; cat "$work/xev.txt"; [[ -n "${under:-}" ]] && xwininfo -id "$under" -children | head -12; xprop -id "$under" | head; } >&2 2>/dev/null || true
  exit 1
}

xsession_start $mode
suffix=${XSESSION_WM#openbox}${mode:+-compositor}
suffix=${suffix:+-${suffix#-}}
echo "window manager: $(wmctrl -m | head -1)${mode:+, with xcompmgr}"
xsession_home "$work/home"
mkdir -p "$XDG_CONFIG_HOME/Velmora"
echo '{"hideInFullScreen": true}' >"$XDG_CONFIG_HOME/Velmora/defaults.json"
log=$work/debug.log
export PERCHKIT_DEBUG_LOG=$log

# A window under the panel's transparent area that reports the clicks it gets.
xsession_client_window clicktarget 200x100+300+120 button "$work/xev.txt" \
  || fail "the window manager never managed the click target"

"$app" >"$work/app.txt" 2>&1 &
xsession_track $!
wait_for_log "$log" "overlay: notch shown" || fail "the notch never showed"
wait_for_log "$log" "startup: first paint" || fail "the notch was never painted"

geometry() { xwininfo -name "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width/{w=$2} /Height/{h=$2} END{print w"x"h"+"x"+"y}'; }
wait_geometry() { for i in $(seq 60); do [[ "$(geometry "$1")" == "$2" ]] && return 0; scope_nap 0.05; done; echo "$1 is $(geometry "$1")" >&2; return 1; }
check "drop zone is the 185x32 notch at the top centre" wait_geometry 'Velmora drop zone' "185x32+628+0"
check "panel window is 1006x426 centred on the notch" wait_geometry 'Velmora panel' "1006x426+217+0"
panel_id=$(printf '%d' "$(xwininfo -name 'Velmora panel' | awk '/Window id/{print $4}')")

shot=$artifacts/collapsed$suffix.png
import -window root "$shot"
is_black() { read -r r g b <<<"$(pixel "$1" "$2" "$3")"; (( r < 12 && g < 12 && b < 12 )); }
# The desktop's colour where nothing of ours can be, clear of any taskbar (xcompmgr paints its own
# root colour), within an optional tolerance (the faint tail of a shadow).
is_white() {
  local near=${4:-6}
  read -r r g b <<<"$(pixel "$1" "$2" "$3")"
  read -r dr dg db <<<"$(pixel "$1" 5 450)"
  (( r > 60 && r - dr < near && dr - r < near && g - dg < near && dg - g < near && b - db < near && db - b < near ))
}
check "notch centre is black" is_black "$shot" 720 16
check "notch edges are black" is_black "$shot" 629 1
check "notch reaches its lower edge" is_black "$shot" 720 31
check "below the notch is the desktop" is_white "$shot" 720 33
check "beside the notch is the desktop (no black rectangle)" is_white "$shot" 625 10
check "lower-left corner is rounded off" is_white "$shot" 628 31
check "panel's transparent area shows the desktop" is_white "$shot" 250 300
if [[ -n "$mode" ]]; then
  # Anti-aliased corner: some pixel along the curve is neither black nor white.
  read -r dr _ _ <<<"$(pixel "$shot" 5 450)"
  grey=$(convert "$shot" -crop 14x12+628+20 -depth 8 txt:- | awk -v d="$dr" -F'[(,]' 'NR>1 && $3+0 > 8 && $3+0 < d-8 {n++} END{print n+0}')
  echo "corner pixels between notch and desktop: $grey"
  grey=$(( grey > 2 ? 1 : 0 ))
  check "corners are anti-aliased" test $grey = 1
fi

# A click on the transparent part of the collapsed panel reaches the window below.
# The window under the pointer is not ours, and a click there reaches the window below.
zone_id=$(printf '%d' "$(xwininfo -name 'Velmora drop zone' | awk '/Window id/{print $4}')")
xdotool mousemove 400 170
under=$(xdotool getmouselocation --shell | awk -F= '/^WINDOW/{print $2}')
echo "window under the pointer: $under (panel $panel_id)"
check "the window under the pointer is not the panel" test "$under" != "$panel_id" -a "$under" != "$zone_id"
clicked() { grep -q ButtonPress "$work/xev.txt"; }
for attempt in 1 2; do
  xdotool click 1
  for i in $(seq 40); do clicked && break; scope_nap 0.05; done
  # A busy window manager can still be settling the new window: once more.
  clicked && break
done
check "click passes through to the window below" grep -q ButtonPress "$work/xev.txt"
check "that click did not open the panel" bash -c "! grep -q 'overlay: expand' '$log'"

# Hover: opens after the hover delay, not before.
start=$(now_ms)
xdotool mousemove 720 16
wait_for_log "$log" "overlay: expand (unspecified)" 8 || fail "hover did not open the panel"
opened=$(log_ms "$log" "overlay: expand (unspecified)")
entered=$(log_ms "$log" "frames: pointer entered")
echo "hover to open: $((opened - start)) ms (pointer seen to open: $((opened - entered)) ms)"
check "opens after the 0.2 s hover delay, not before" test $((opened - entered)) -ge 195 -a $((opened - entered)) -le 2000
wait_for_log "$log" "frames: open size reached" 8 || fail "the open animation never settled"
shot=$artifacts/expanded$suffix.png
# The live views take over from the opening's pictures once open: until the title shows.
title_drawn() { convert "$1" -crop 200x30+280+12 -format '%[fx:maxima.r]' info: | awk '{exit !($1 > 0.8)}'; }
xsession_wait 10 bash -c "import -window root '$shot' && convert '$shot' -crop 200x30+280+12 -format '%[fx:maxima.r]' info: | awk '{exit !(\$1 > 0.8)}'" || true
# Mostly dark from its left edge to its right, whatever the tiles show.
mostly_dark() {
  convert "$1" -crop "$2" +repage -fx '(r<0.12 && g<0.12 && b<0.12) ? 1 : 0' -format '%[fx:mean]' info: |
    awk '{exit !($1 > 0.7)}'
}
check "open panel covers its area" mostly_dark "$shot" 960x280+240+40
check "open panel's title is drawn" title_drawn "$shot"
# Near the window's edge, where no more than the last of the panel's shadow reaches.
check "the desktop stays visible beside the open panel" is_white "$shot" 219 100 16

# Pointer away: closes 0.35 s later.
away=$(now_ms)
xdotool mousemove 100 800
wait_for_log "$log" "overlay: collapse (mouse left)" 8 || fail "leaving did not close the panel"
closed=$(log_ms "$log" "overlay: collapse (mouse left)")
echo "leave to close: $((closed - away)) ms"
check "closes about 0.35 s after the pointer left" test $((closed - away)) -ge 330 -a $((closed - away)) -le 2500

# Hovering again opens again, also when the pointer comes back to the very pixel it left from
# (the toolkit sends no motion for a return to the last point it saw).
wait_for_log "$log" "frames: close settled" 8 || fail "the close animation never settled"
xdotool mousemove 720 16
log_wait 8 "$log" 'overlay: expand (unspecified)' -gt 1 || true
check "a second hover at the same point opens" test "$(grep -c 'overlay: expand (unspecified)' "$log")" -gt 1
xdotool mousemove 100 800
log_wait 8 "$log" 'overlay: collapse (mouse left)' -gt 1 || true
check "and leaving closes it again" test "$(grep -c 'overlay: collapse (mouse left)' "$log")" -gt 1

# Escape, a click outside and the close button, each with its reason.
# Opened once the open animation has reached its size.
open_by_click() {
  local n
  n=$(grep -c 'frames: open size reached' "$log" || true)
  xdotool mousemove 720 16
  xdotool click 1
  log_wait 10 "$log" 'frames: open size reached' -gt "$n" || fail "a click on the notch did not open it"
}
target_id=$(printf '%d' "$(xwininfo -name clicktarget | awk '/Window id/{print $4}')")
wmctrl -a clicktarget || fail "the window manager cannot raise the click target"
xsession_wait 10 bash -c "[[ \$(xdotool getactivewindow) == $target_id ]]" || fail "the click target never became active"
open_by_click
xdotool key Escape
wait_for_log "$log" "overlay: collapse (esc)" 8 || fail "Escape did not close the panel"
echo "ok: Escape closes"
for i in $(seq 40); do [[ "$(xdotool getactivewindow 2>/dev/null)" == "$target_id" ]] && break; scope_nap 0.05; done
check "the keyboard goes back to the window that had it" test "$(xdotool getactivewindow)" = "$target_id"
# Moving away closes the panel 0.35 s later by itself: move and click in one go, and should a
# loaded machine still let that close come first, open and click again.
for attempt in 1 2 3; do
  left=$(grep -c 'overlay: collapse (mouse left)' "$log" || true)
  open_by_click
  xdotool mousemove 1300 800 click 1
  for i in $(seq 160); do
    grep -q 'overlay: collapse (click outside)' "$log" && break
    (( $(grep -c 'overlay: collapse (mouse left)' "$log") > left )) && break
    scope_nap 0.05
  done
  grep -q 'overlay: collapse (click outside)' "$log" && break
  echo "the panel closed for the pointer leaving before the click came (attempt $attempt)"
done
wait_for_log "$log" "overlay: collapse (click outside)" 8 || fail "a click outside did not close the panel"
echo "ok: click outside closes"
# The close button where the app says it painted it in this opening.
placed=$(grep -c 'panel: close button at ' "$log" || true)
open_by_click
log_wait 10 "$log" 'panel: close button at ' -gt "$placed" || fail "the open panel shows no close button"
read -r x y < <(grep 'panel: close button at ' "$log" | tail -n1 |
  sed -E 's/.* at (-?[0-9]+),(-?[0-9]+) ([0-9]+)x([0-9]+)$/\1 \2 \3 \4/' | awk '{print int($1 + $3 / 2), int($2 + $4 / 2)}')
xdotool mousemove "$x" "$y"
xdotool click 1
wait_for_log "$log" "overlay: collapse (close button)" 8 || fail "the close button did not close the panel"
echo "ok: close button closes"

# A full-screen window hides the notch at once (not at the next 2 s re-check); leaving full
# screen brings it back.
xdotool mousemove 100 800
wmctrl -r clicktarget -b add,fullscreen
wmctrl -a clicktarget
wait_for_log "$log" "overlay: hidden for full screen" 2 || fail "a full-screen window did not hide the notch"
# The log line comes when the app asks; the X server acts on it a moment later.
check "full screen unmaps the notch" xsession_wait 10 bash -c "xwininfo -name 'Velmora drop zone' | grep -q IsUnMapped"
wmctrl -r clicktarget -b remove,fullscreen
wait_for_log "$log" "overlay: back after full screen" 5 || fail "the notch did not come back after full screen"
check "the notch is back" xsession_wait 10 bash -c "xwininfo -name 'Velmora drop zone' | grep -q IsViewable"

# The margins of the collapsed hit rectangle, beside and below the notch, open it too: with a
# compositor through the panel's input shape, without one through the input-only catcher.
count() { grep -c "$1" "$log" || true; }
for spot in "624 10" "720 34"; do
  opens=$(count 'overlay: expand')
  sized=$(count 'frames: open size reached')
  closes=$(count 'overlay: collapse (mouse left)')
  settled=$(count 'frames: close settled')
  xdotool mousemove $spot
  for i in $(seq 160); do (( $(count 'overlay: expand') > opens )) && break; scope_nap 0.05; done
  check "hovering the margin at $spot opens" test "$(count 'overlay: expand')" -gt "$opens"
  log_wait 10 "$log" 'frames: open size reached' -gt "$sized" || fail "the panel did not finish opening"
  xdotool mousemove 100 800
  log_wait 8 "$log" 'overlay: collapse (mouse left)' -gt "$closes" || true
  check "and leaving closes" test "$(count 'overlay: collapse (mouse left)')" -gt "$closes"
  log_wait 10 "$log" 'frames: close settled' -gt "$settled" || fail "the panel did not finish closing"
done

# The open panel left at a hand's pace, a few pixels every 20 ms, down through the dock and out
# to the side: it closes by itself, whether a hover or a click opened it. Without a compositor
# the pointer leaves the painted outline first and the hit rectangle's margin after.
xdotool mousemove 100 800
walks=0
closed=0
for how in hover click; do
  for way in "720 560" "1340 200"; do
    walks=$((walks + 1))
    left=$(count 'overlay: collapse (mouse left)')
    others=$(count 'overlay: collapse')
    sized=$(count 'frames: open size reached')
    settled=$(count 'frames: close settled')
    pointer_walk 720 120 10 10
    pointer_walk 720 16
    [[ $how == hover ]] || xdotool click 1
    log_wait 10 "$log" 'frames: open size reached' -gt "$sized" || fail "the panel did not open by $how"
    pointer_walk 720 200
    pointer_walk $way
    if log_wait 5 "$log" 'overlay: collapse (mouse left)' -gt "$left"; then
      check "the close came of the pointer alone" test "$(count 'overlay: collapse')" -eq $((others + 1))
      closed=$((closed + 1))
    else
      echo "opened by $how, left towards $way: still open with the pointer at $(xdotool getmouselocation | cut -d' ' -f1-2)"
      xdotool key Escape
      wait_for_log "$log" "overlay: collapse (esc)" 8 || fail "Escape did not close the panel"
    fi
    log_wait 10 "$log" 'frames: close settled' -gt "$settled" || fail "the panel did not finish closing"
  done
done
echo "left at a hand's pace: closed $closed of $walks"
check "the open panel left at a hand's pace closes every time" test $closed -eq $walks

# Clicks under the collapsed panel's window, away from the notch and its margins, reach the
# window below and activate it: whatever frame the window manager gives the panel, it takes no
# more than the notch and its margins.
xsession_client_window undertarget 1100x500+170+0 button "$work/xev-under.txt" \
  || fail "the window manager never managed the window under the panel"
xsession_client_window elsewhere 200x100+1200+740 button "$work/xev-elsewhere.txt" \
  || fail "the window manager never managed the other window"
under_id=$(printf '%d' "$(xwininfo -name undertarget | awk '/Window id/{print $4}')")
elsewhere_id=$(printf '%d' "$(xwininfo -name elsewhere | awk '/Window id/{print $4}')")
opens=$(count 'overlay: expand')
spots=0
reached=0
for spot in "720 60" "300 80" "1150 120" "700 200" "400 400" "1000 380"; do
  spots=$((spots + 1))
  wmctrl -a elsewhere
  xsession_wait 10 bash -c "[[ \$(xdotool getactivewindow) == $elsewhere_id ]]" || fail "the other window never became active"
  pointer_walk 1300 790 20 10
  pointer_walk $spot 20 10
  xdotool click 1
  if xsession_wait 5 bash -c "[[ \$(xdotool getactivewindow) == $under_id ]]"; then
    reached=$((reached + 1))
  else
    echo "a click at $spot did not activate the window below (active: $(xdotool getactivewindow))"
  fi
done
echo "clicks under the collapsed panel that reached the window below: $reached of $spots"
check "every click under the collapsed panel reaches the window below" test $reached -eq $spots
check "none of them opened the panel" test "$(count 'overlay: expand')" -eq "$opens"

cp -f "$log" "$artifacts/debug$suffix.log"
echo PASS
