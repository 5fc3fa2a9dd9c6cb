#!/usr/bin/env bash
# The Settings and Wrapped windows carry the app's own icon under icewm: the icon each window
# hands the window manager (_NET_WM_ICON) is the app's, as the build renders it from its SVG, and
# icewm draws it in the window's title bar and in its task button.
# Usage: window_icons_e2e.sh <velmora binary> <artifact folder> <icon renderer>
set -euo pipefail
app=$1
artifacts=$2
render=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
svg=$here/../../resources/desktop/com.halvardon.Velmora.svg
export XSESSION_WM=icewm
source "$here/../../scripts/e2e/xsession.sh"
xsession_e2e "$artifacts"
xsession_start
log=$work/debug.log

# The app's icon as the build renders it, at the sizes compared; the middle of the small one,
# where nothing of the title bar's colour shows through its rounded corners.
"$render" "$svg" 48 "$work/icon-48.png"
"$render" "$svg" 16 "$work/icon-16.png"
convert "$work/icon-16.png" -crop 10x10+3+3 +repage -background white -flatten "$work/icon-16-middle.png"

xsession_app "$work/home" "$log" "$work/app.out" "$app" PERCHKIT_OPEN_SETTINGS=general PERCHKIT_OPEN_WRAPPED=1
wait_for_log "$log" 'settings: tab "General" at ' 30 || fail "the settings window did not show"
wait_for_log "$log" "wrapped: window shown" 30 || fail "the wrapped window did not show"

# icon_entry <window> <side> <png>: the entry of that size in the window's _NET_WM_ICON.
icon_entry() {
  xprop -id "$1" -notype -f _NET_WM_ICON 32c _NET_WM_ICON | /usr/bin/python3 -c '
import sys
side, out = int(sys.argv[1]), sys.argv[2]
text = sys.stdin.read()
values = [int(v) for v in text.split("=", 1)[1].replace(",", " ").split()] if "=" in text else []
i = 0
while i + 2 <= len(values):
    w, h = values[i], values[i + 1]
    if w == side and h == side:
        with open(out, "wb") as f:
            for argb in values[i + 2:i + 2 + w * h]:
                f.write(bytes(((argb >> 16) & 255, (argb >> 8) & 255, argb & 255, argb >> 24)))
        sys.exit(0)
    i += 2 + w * h
sys.exit(1)' "$2" "$3.rgba" && convert -size "$2x$2" -depth 8 "rgba:$3.rgba" "$3"
}
# rmse <a> <b>: how far two pictures differ, 0 (alike) to 1, their alpha included.
rmse() { compare -metric RMSE "$1" "$2" null: 2>&1 | sed -E 's/.*\((.*)\).*/\1/'; }
# best_match <picture> <geometry>: how far the best place for the icon's middle in that part of
# the picture differs from it, 0 (alike) to 1, and where it is.
best_match() {
  convert "$1" -crop "$2" +repage "$work/part.png"
  compare -metric RMSE -subimage-search "$work/part.png" "$work/icon-16-middle.png" null: 2>&1 |
    sed -E 's/.*\(([0-9.e-]+)\) @ ([0-9]+,[0-9]+).*/\1 \2/'
}
# frame_of <window>: the window manager's frame around it, a child of the root.
frame_of() {
  local w=$1 parent
  while parent=$(xwininfo -tree -id "$w" | awk '/Parent window id/{print $4}') && [[ "$parent" != "$(xwininfo -root | awk '/Window id/{print $4}')" ]]; do
    w=$parent
  done
  echo "$w"
}
geometry() { xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width/{w=$2} /Height/{h=$2} END{print x, y, w, h}'; }

shot=$artifacts/window-icons-icewm.png
for title in "Velmora Settings" "Velmora Wrapped"; do
  window=$(xdotool search --name "^$title\$" | head -n1)
  [[ -n "$window" ]] || fail "no window named $title"
  icon_entry "$window" 48 "$work/entry.png" || fail "$title hands the window manager no 48 px icon"
  difference=$(rmse "$work/entry.png" "$work/icon-48.png")
  echo "$title: its 48 px icon differs from the app's by $difference"
  check "$title carries the app's icon" awk -v d="$difference" 'BEGIN{exit !(d < 0.02)}'

  # What icewm draws in the title bar: the strip of the frame above the window.
  wmctrl -i -a "$window"
  xsession_wait 10 bash -c "[[ \$(xdotool getactivewindow) == $window ]]" || fail "$title never came in front"
  read -r fx fy fw _ <<<"$(geometry "$(frame_of "$window")")"
  read -r _ wy _ _ <<<"$(geometry "$window")"
  xsession_wait 10 bash -c "import -window root '$shot'"
  read -r difference at <<<"$(best_match "$shot" "${fw}x$((wy - fy))+$fx+$fy")"
  echo "$title: the title bar's best match for the icon differs by $difference at $at"
  check "icewm draws the app's icon in the title bar of $title" awk -v d="$difference" 'BEGIN{exit !(d < 0.08)}'
done
# The task buttons along the foot of the screen, between the workspaces and the tray.
read -r difference at <<<"$(best_match "$shot" 1440x30+0+870)"
echo "taskbar: the best match for the icon differs by $difference at $at"
check "icewm draws the app's icon in a task button" awk -v d="$difference" 'BEGIN{exit !(d < 0.08)}'
convert "$shot" -crop 1440x30+0+870 +repage "$artifacts/window-icons-taskbar-icewm.png"
echo "ok: shots at $shot and $artifacts/window-icons-taskbar-icewm.png"
echo PASS
