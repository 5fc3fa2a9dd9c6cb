#!/usr/bin/env bash
# The app's item in a tray of the test's own (tests/platform/tray_host.py: a watcher with its host
# in the same process, which never signals the host), started before or after the app:
#   late:    the tray answers whether a host is there only 4 s after each question, as a panel
#            busy starting does; it draws the item by name, else from its pictures
#   by-name: the tray draws the item only by its icon name, looked up in the folder of themes the
#            item names and the desktop's, each searched through its index.theme
# The item registers, is drawn (by name, from the build tree's icons, for by-name), its menu
# shows the app's seven entries with the shortcuts of "Settings…" and "Quit Velmora", and each
# entry clicked through the tray's menu does its work, "Quit Velmora" last.
# Usage: tray_host_e2e.sh <velmora binary> <artifact folder> <late|by-name> <before|after>
set -euo pipefail
app=$1
artifacts=$2
kind=$3
order=$4
export XSESSION_WM=openbox
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/e2e/xsession.sh"
source "$here/tray_item.sh"

xsession_e2e "$artifacts"
xsession_start
log=$work/debug.log
host=$work/host.log
options=(--by-name)
[[ "$kind" == late ]] && options=(--late 4)
menu_app_env "$work"

[[ "$order" == before ]] && { tray_host_start "$host" "${options[@]}" || fail "the tray did not start"; }
xsession_app "$work/home" "$log" "$work/app.out" "$app" "${MENU_APP_ENV[@]}"
pid=$XSESSION_APP_PID
wait_for_log "$log" "overlay: notch shown" 30 || fail "the notch never showed"
if [[ "$order" == after ]]; then
  wait_for_log "$log" "app: no system tray yet" 30 || fail "the app did not start without a tray"
  started=$(now_ms)
  tray_host_start "$host" "${options[@]}" || fail "the tray did not start"
fi
started=${started:-$(now_ms)}
xsession_wait 40 tray_item_listed "$pid" || fail "the item never registered with the tray"
item=$(tray_item_listed "$pid")
echo "figure: $kind tray started $order the app, to the item registered: $(( $(now_ms) - started )) ms"
# Made by the app on its own connection, not Qt's (whose item would be listed by its unique name).
own_item() { [[ "$item" == "org.kde.StatusNotifierItem-$pid-"*/StatusNotifierItem ]]; }
check "the item is the app's own ($item)" own_item

xsession_wait 20 grep -qE "^(not )?drawn $item" "$host" || fail "the tray never drew the item"
drawn=$(grep -E "^(not )?drawn $item" "$host" | tail -n1)
echo "tray: $drawn"
if [[ "$kind" == by-name ]]; then
  # The app's own icons beside its binary, as the build tree stages them.
  icons=$(cd "$(dirname "$app")/.." && pwd)/share/icons
  check "the tray found the icon by name among the app's own icons" \
    grep -qF "drawn $item by name $icons/hicolor/symbolic/apps/com.halvardon.Velmora-symbolic.svg" "$host"
else
  check "the tray drew the item" test "${drawn#not }" == "$drawn"
fi

# The menu as the tray shows it: the seven entries in order, two with their shortcuts.
shown=$(grep -F "menu $item " "$host" | sed "s|^menu $item ||")
expected=$(printf '%s\n' "Open notch" "Start / pause focus timer" "Your Wrapped…" "Email Support…" \
  "Check for Updates…" "Settings… Control+comma" "Quit Velmora Control+q")
check "the tray's menu holds the seven entries, Settings… and Quit Velmora with their shortcuts" \
  test "$shown" == "$expected"

for label in "${MENU_ENTRIES[@]}"; do
  [[ "$label" != "Quit Velmora" ]] || import -window root "$artifacts/tray-host-$kind-$order.png" 2>/dev/null || true
  sign=$(menu_entry_sign "$label")
  before=0
  [[ -z "$sign" ]] || before=$(grep -cF -- "$sign" "$log" || true)
  tray_host_click "$label" || fail "the tray could not click \"$label\""
  xsession_wait 20 menu_entry_done "$label" "$log" "$work" "$pid" "$before" || fail "\"$label\" did nothing"
  echo "ok: \"$label\" clicked through the tray's menu did its work"
done
code=0
wait "$pid" || code=$?
check "the app quit cleanly (exit $code)" test "$code" -eq 0
check "the app said nothing twice on stderr" bash -c "! sort '$work/app.out' | uniq -d | grep -q ."
echo PASS
