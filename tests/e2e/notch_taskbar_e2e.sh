#!/usr/bin/env bash
# The notch stays out of the taskbar: after the panel has opened and closed (by hover, by a
# click, and while another window has the keyboard), none of the app's windows asks for
# attention and every one keeps skipping the taskbar; under icewm its taskbar shows no button
# for them, and the app's tray item reads on icewm's light bar. Under openbox, or the window
# manager given.
# Usage: notch_taskbar_e2e.sh <velmora binary> <artifact folder> [window manager]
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

# An ordinary window that has the keyboard, as the user's would.
xsession_front_window taskbartarget TaskbarTarget || fail "the window manager never managed the window"

xsession_app "$work/home" "$log" "$work/app.out" "$app"
wait_for_log "$log" "overlay: notch shown" 30 || fail "the notch never showed"
# The drop zone comes after the notch's first frame.
xsession_wait 30 xwininfo -name 'Velmora drop zone' || fail "the drop zone never came"

target_id=$FRONT_WINDOW_ID
target_active() { [[ "$(xdotool getactivewindow 2>/dev/null)" == "$target_id" ]]; }
count() { grep -cF -- "$1" "$log" || true; }
# wait_more <text> <n>: until the log holds text more than n times.
wait_more() { log_wait 10 "$log" "$1" -gt "$2"; }

opened=0
open_and_close() {
  local settled
  opened=$((opened + 1))
  settled=$(count 'frames: close settled')
  log_wait 10 "$log" "overlay: expand" -ge "$opened" || true
  check "$1 opens the panel" test "$(grep -c 'overlay: expand' "$log")" -ge "$opened"
  log_wait 10 "$log" "frames: open size reached" -ge "$opened" \
    || fail "the panel did not finish opening after $1"
  xdotool mousemove 500 700
  log_wait 10 "$log" "overlay: collapse" -ge "$opened" || true
  check "the panel closes again after $1" test "$(grep -c 'overlay: collapse' "$log")" -ge "$opened"
  wait_more 'frames: close settled' "$settled" || fail "the panel did not finish closing after $1"
  wmctrl -a taskbartarget
  xsession_wait 10 target_active || fail "the window never got the keyboard back after $1"
}
xdotool mousemove 720 16
open_and_close "hovering"
# The click counts once the app has seen the pointer on the notch.
entered=$(count 'frames: pointer entered')
xdotool mousemove 720 12
wait_more 'frames: pointer entered' "$entered" || fail "the app never saw the pointer on the notch"
xdotool click 1
open_and_close "a click on the notch"
xdotool mousemove 715 20
open_and_close "hovering again"
import -window root "$work/screen.png"
convert "$work/screen.png" -crop 1440x30+0+870 +repage "$artifacts/taskbar-$XSESSION_WM.png"
echo "ok: the foot of the screen at $artifacts/taskbar-$XSESSION_WM.png"

# Every window of the app the window manager manages.
app_windows() {
  local w pid
  for w in $(xprop -root _NET_CLIENT_LIST | sed 's/.*#//; s/,/ /g'); do
    pid=$(xprop -id "$w" _NET_WM_PID 2>/dev/null | awk '{print $3}')
    [[ "$pid" == "$XSESSION_APP_PID" ]] && echo "$w"
  done
}
windows=$(app_windows)
check "the window manager manages the notch's windows" test -n "$windows"
for w in $windows; do
  name=$(xprop -id "$w" WM_NAME | sed 's/.*= //')
  states=$(xprop -id "$w" _NET_WM_STATE)
  echo "$name: $states"
  check "$name does not ask for attention" bash -c "! grep -q DEMANDS_ATTENTION <<<'$states'"
  check "$name stays out of the taskbar" grep -q SKIP_TASKBAR <<<"$states"
done

if [[ "$XSESSION_WM" == icewm ]]; then
  # The app's tray item in icewm's tray, a light grey bar that names no colours for its icons:
  # the symbol takes the desktop's dark text colour there, not white.
  check "the tray item says what colour its symbol takes" grep -q 'app: tray icon drawn in' "$log"
  grep 'app: tray icon drawn in' "$log" | tail -1
  icon=""
  for w in $(xdotool search --pid "$XSESSION_APP_PID" 2>/dev/null); do
    xprop -root _NET_CLIENT_LIST | grep -qi "$(printf '0x%x' "$w")" && continue
    read -r x y wd ht state <<<"$(xwininfo -id "$w" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width/{w=$2} /Height/{h=$2} /Map State/{s=$3} END{print x, y, w, h, s}')"
    [[ "$state" == IsViewable && "$wd" -le 64 && "$ht" -le 64 && "$y" -ge 850 ]] && icon="${wd}x${ht}+${x}+${y}"
  done
  check "the tray item sits in icewm's tray" test -n "$icon"
  convert "$work/screen.png" -crop "$icon" +repage -scale 400% "$artifacts/tray-icon-icewm.png"
  echo "ok: the tray item at $icon, shot at $artifacts/tray-icon-icewm.png"
  dark=$(convert "$work/screen.png" -crop "$icon" +repage -colorspace gray -fx 'u < 0.3 ? 1 : 0' -format '%[fx:mean*w*h]' info:)
  check "the tray item's symbol is drawn dark on the light bar ($dark dark pixels)" awk -v d="$dark" 'BEGIN{exit !(d > 15)}'

  # icewm's taskbar runs along the foot of the screen: its workspace buttons on the left, the
  # tray and clock on the right, the task buttons between. The task of the one window of the
  # test shows there; beyond its button the strip is bare.
  colours=$(convert "$work/screen.png" -crop 500x18+700+878 +repage -format '%k' info:)
  check "icewm's taskbar holds no task button beyond the window's own" test "$colours" -eq 1
fi
echo PASS
