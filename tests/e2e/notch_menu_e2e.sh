#!/usr/bin/env bash
# Where no tray is (openbox alone), the app's menu is reached on the notch: the pointer walks up to
# the closed notch and right-clicks, the menu opens there with the seven entries, and each entry
# chosen from it does its work. Ctrl+, and Ctrl+Q work while the menu is open. A second run quits
# through the menu's "Quit Velmora".
# Usage: notch_menu_e2e.sh <velmora binary> <artifact folder>
set -euo pipefail
app=$1
artifacts=$2
export XSESSION_WM=openbox
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/e2e/xsession.sh"
source "$here/tray_item.sh"

xsession_e2e "$artifacts"
xsession_start
menu_app_env "$work"
notch_x=720
notch_y=12
count() { grep -cF -- "$2" "$1" || true; }

# run <name>: the app in a home of its own, with the longest hover delay: the right click lands on
# the closed notch before a hover would open it.
run() {
  mkdir -p "$work/$1/config/Velmora"
  echo '{"hoverDelay": 0.8}' >"$work/$1/config/Velmora/defaults.json"
  log=$work/$1.log
  xsession_app "$work/$1" "$log" "$work/$1.out" "$app" "${MENU_APP_ENV[@]}"
  pid=$XSESSION_APP_PID
  wait_for_log "$log" "overlay: notch shown" 30 || fail "$1: the notch never showed"
  wait_for_log "$log" "app: no system tray yet" 30 || fail "$1: the app did not start without a tray"
  # The notch takes clicks once its first frame is out and the tray item was looked for.
  wait_for_log "$log" "startup: first paint" 30 || fail "$1: no first paint"
}

# open_menu: from below, the pointer walks up to the notch and right-clicks it; the menu opens at
# the pointer. menu_on says whether the panel was closed or open then.
open_menu() {
  local shown opened x y
  shown=$(count "$log" "menu: shown")
  opened=$(count "$log" "overlay: expand")
  pointer_walk "$notch_x" 150
  pointer_walk "$notch_x" "$notch_y" 5 20 "usleep 100000" "mouseclick 3"
  log_wait 20 "$log" "menu: shown" -gt "$shown" \
    || fail "a right click on the notch opened no menu"
  read -r x y <<<"$(grep -F "menu: shown at " "$log" | tail -n1 | sed -E 's/.* at (-?[0-9]+),(-?[0-9]+) .*/\1 \2/')"
  (( x >= notch_x - 2 && x <= notch_x + 2 && y >= notch_y - 2 && y <= notch_y + 4 )) \
    || fail "the menu opened at $x,$y, not at the pointer ($notch_x,$notch_y)"
  menu_on=open
  if (( $(count "$log" "overlay: expand") == opened )) && ! panel_open; then menu_on=closed; fi
}

panel_open() { (( $(count "$log" "overlay: expand") > $(count "$log" "overlay: collapse") )); }

# choose <label>: the pointer goes to the entry in the open menu, rests, and clicks.
choose() {
  local x y
  read -r x y <<<"$(control_centre "$log" "menu: item \"$1\"")"
  [[ -n "$x" ]] || fail "the menu did not say where \"$1\" is"
  pointer_walk "$x" "$y"
  scope_nap 0.3
  xdotool click 1
}

# wait_closed: the pointer goes away from the notch, and the panel, if open, closes.
wait_closed() {
  local _
  pointer_walk "$notch_x" 450
  for _ in $(seq 200); do panel_open || return 0; scope_nap 0.05; done
  fail "the panel did not close"
}

run first
# Without a compositor the notch's hover margins are a window of their own: a right click there
# opens the menu too.
read -r cx cy cw ch <<<"$(xwininfo -name 'Velmora hover margins' | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width/{w=$NF} /Height/{h=$NF} END{print x, y, w, h}')"
[[ -n "${cw:-}" ]] || fail "no window for the notch's hover margins"
shown=$(count "$log" "menu: shown")
pointer_walk $((cx + cw - 3)) 150
pointer_walk $((cx + cw - 3)) $((cy + 8)) 5 20 "usleep 100000" "mouseclick 3"
log_wait 20 "$log" "menu: shown" -gt "$shown" \
  || fail "a right click in the notch's margin opened no menu"
echo "ok: a right click in the notch's margin at $((cx + cw - 3)),$((cy + 8)) opened the menu"
xdotool key Escape
wait_closed

for label in "${MENU_ENTRIES[@]}"; do
  [[ "$label" != "Quit Velmora" ]] || break
  sign=$(menu_entry_sign "$label")
  before=0
  [[ -z "$sign" ]] || before=$(count "$log" "$sign")
  open_menu
  if [[ "$label" == "Open notch" ]]; then
    check "the menu opened on the closed notch" test "$menu_on" == closed
    import -window root "$artifacts/notch-menu.png" 2>/dev/null || true
    items=$(grep -F "menu: item " "$log" | tail -n7 | sed -E 's/.*menu: item "(.*)" at .*/\1/')
    check "the menu holds the seven entries" test "$items" == "$(printf '%s\n' "${MENU_ENTRIES[@]}")"
    # On the screen where it says it is, below the notch: a dark box (the white root shows where
    # nothing is) with its text.
    read -r mx my mw mh <<<"$(grep -F "menu: shown at " "$log" | tail -n1 \
      | sed -E 's/.* at (-?[0-9]+),(-?[0-9]+) ([0-9]+)x([0-9]+)$/\1 \2 \3 \4/')"
    read -r mean spread <<<"$(convert "$artifacts/notch-menu.png" -crop "${mw}x$((mh - 40))+${mx}+$((my + 40))" \
      +repage -colorspace gray -format '%[fx:mean] %[fx:standard_deviation]' info:)"
    check "the menu is on the screen with its text (grey mean $mean, spread $spread)" \
      awk -v m="$mean" -v s="$spread" 'BEGIN { exit !(m < 0.5 && s > 0.05) }'
  fi
  choose "$label"
  xsession_wait 20 menu_entry_done "$label" "$log" "$work" "$pid" "$before" || fail "\"$label\" did nothing"
  echo "ok: \"$label\" chosen from the notch's menu (the panel was $menu_on) did its work"
done
import -window root "$artifacts/notch-menu-after.png" 2>/dev/null || true

# The shortcuts while the menu is open: Ctrl+, shows the settings again once they were closed.
wmctrl -c 'Velmora Settings'
xsession_wait 20 bash -c '! xdotool search --onlyvisible --name "^Velmora Settings$"' || fail "the settings did not close"
open_menu
xdotool key ctrl+comma
xsession_wait 20 menu_entry_done "Settings…" "$log" "$work" "$pid" 0 || fail "Ctrl+, with the menu open did nothing"
echo "ok: Ctrl+, with the menu open showed the settings"
open_menu
xdotool key ctrl+q
xsession_wait 20 menu_entry_done "Quit Velmora" "$log" "$work" "$pid" 0 || fail "Ctrl+Q with the menu open did nothing"
code=0
wait "$pid" || code=$?
check "Ctrl+Q with the menu open quit cleanly (exit $code)" test "$code" -eq 0

run second
open_menu
choose "Quit Velmora"
xsession_wait 20 menu_entry_done "Quit Velmora" "$log" "$work" "$pid" 0 || fail "\"Quit Velmora\" did nothing"
code=0
wait "$pid" || code=$?
check "\"Quit Velmora\" from the notch's menu quit cleanly (exit $code)" test "$code" -eq 0
echo PASS
