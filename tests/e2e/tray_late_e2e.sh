#!/usr/bin/env bash
# A tray that starts after the app, as at a login where the app's autostart entry runs before the
# panel, and that is then replaced: each time the app's item comes into it, and its menu opens.
# How long the item takes from the tray's start is printed as a figure (a loaded machine takes
# longer; no limit is asserted here).
#   embedding, under openbox: no tray at start; icewm replaces openbox (its taskbar has an
#     embedding tray), then icewm is replaced by another icewm.
#   embedding, under icewm: icewm without its tray at start, then an icewm with it replaces it,
#     and is replaced once more.
#   notifier: openbox and no tray at start; a status-notifier watcher with a host registered
#     starts, then is stopped and started again.
# Usage: tray_late_e2e.sh <velmora binary> <artifact folder> <openbox|icewm> <embedding|notifier>
set -euo pipefail
app=$1
artifacts=$2
export XSESSION_WM=$3
kind=$4
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/e2e/xsession.sh"
source "$here/tray_item.sh"

xsession_e2e "$artifacts"
# icewm's preferences, with its tray and without: the first icewm of the session has none.
for tray in 0 1; do
  mkdir -p "$work/icewm-tray$tray"
  printf 'TaskBarEnableSystemTray=%s\n' "$tray" >"$work/icewm-tray$tray/preferences"
done
export ICEWM_PRIVCFG=$work/icewm-tray0
xsession_start
echo "window manager: $(wmctrl -m | head -1), tray kind: $kind"
log=$work/debug.log
shot=$artifacts/tray-late-$XSESSION_WM-$kind

xsession_app "$work/home" "$log" "$work/app.out" "$app"
pid=$XSESSION_APP_PID
wait_for_log "$log" "overlay: notch shown" 30 || fail "the notch never showed"
check "the app starts without a tray" wait_for_log "$log" "app: no system tray yet; the menu shows when one appears" 30

# ms from the tray's start until the item is in it; fails when it never comes.
time_to_item() {
  local started=$1 deadline=$((EPOCHSECONDS + 30))
  until "${@:2}" >/dev/null; do
    ((EPOCHSECONDS < deadline)) || { echo "never"; return 1; }
    scope_nap 0.02
  done
  echo $(( $(now_ms) - started ))
}

# The item's menu opens: a right click on the embedded item shows it on the screen.
menu_opens_embedded() {
  local icon=$1 name=$2 shown x y
  shown=$(grep -c "menu: shown" "$log" || true)
  read -r x y <<<"$(awk -F'[x+]' '{print $3 + int($1 / 2), $4 + int($2 / 2)}' <<<"$icon")"
  xdotool mousemove "$x" "$y" click 3
  log_wait 10 "$log" "menu: shown" -gt "$shown" || return 1
  grep "menu: shown" "$log" | tail -1
  import -window root "$shot-$name.png"
  xdotool key Escape
}

# The item's menu opens as a host opens it: its layout holds the menu's items.
menu_opens_notified() { tray_item_menu_holds "$1" "Quit Velmora"; }

watcher_gone() { ! bus_name_owned org.kde.StatusNotifierWatcher; }

figures=()
if [[ "$kind" == embedding ]]; then
  for round in 1 2; do
    trays=$(grep -c "app: an embedding tray is there" "$log" || true)
    started=$(now_ms)
    ICEWM_PRIVCFG=$work/icewm-tray1 icewm --replace >>"$work/icewm.out" 2>&1 &
    xsession_track $!
    # The new tray is there once it owns the tray selection, which the app's log says; a window
    # manager that replaces another first waits for that one to leave.
    log_wait 30 "$log" "app: an embedding tray is there" -gt "$trays" \
      || fail "round $round: the app never saw the tray"
    there=$(grep "app: an embedding tray is there" "$log" | tail -1)
    there=$(ms_of "${there:0:12}")
    took=$(time_to_item "$there" tray_item_embedded) || fail "round $round: the item never came into the tray"
    icon=$(tray_item_embedded)
    figures+=("round $round: ${took} ms (icewm --replace to the item: $(( $(now_ms) - started )) ms)")
    echo "ok: round $round: the item is in the tray $took ms after the tray, at $icon"
    check "round $round: its menu opens" menu_opens_embedded "$icon" "round$round"
  done
else
  for round in 1 2; do
    # The tray is there once its host is registered with the watcher.
    tray_watcher_start velmora-test || fail "round $round: no watcher"
    started=$(now_ms)
    took=$(time_to_item "$started" tray_item_listed "$pid") || fail "round $round: the item never registered"
    item=$(tray_item_listed "$pid")
    figures+=("round $round: ${took} ms")
    echo "ok: round $round: the item is registered $took ms after the tray, as $item"
    check "round $round: its menu holds the app's items" menu_opens_notified "$item"
    kill "$TRAY_WATCHER_PID"
    wait "$TRAY_WATCHER_PID" 2>/dev/null || true
    xsession_wait 10 watcher_gone || fail "round $round: the watcher did not end"
  done
fi
check "the app still runs" kill -0 "$pid"
echo "figure: tray start to the app's item, $XSESSION_WM, $kind: ${figures[*]}"
echo PASS
