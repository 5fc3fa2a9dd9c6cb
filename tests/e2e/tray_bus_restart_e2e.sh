#!/usr/bin/env bash
# Trays that first appear after the session bus started again under the app: no tray at start,
# the bus stopped and started again at the same address, then the session's first status-notifier
# watcher with a host (the item registers with it and its menu reads), then that watcher ends and
# icewm's embedding tray comes (the item docks there, drawn for icewm's light bar, not white).
# How long the item takes from the tray's start is printed as a figure.
# Usage: tray_bus_restart_e2e.sh <velmora binary> <artifact folder>
set -euo pipefail
app=$1
artifacts=$2
export XSESSION_WM=openbox
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/e2e/xsession.sh"
source "$here/tray_item.sh"

xsession_e2e "$artifacts"
socket=${PRIVATE_BUS_ADDRESS#unix:path=}
socket=${socket%%,*}
mkdir -p "$work/icewm-tray"
printf 'TaskBarEnableSystemTray=1\n' >"$work/icewm-tray/preferences"
xsession_start
log=$work/debug.log
shot=$artifacts/tray-bus-restart

xsession_app "$work/home" "$log" "$work/app.out" "$app"
pid=$XSESSION_APP_PID
wait_for_log "$log" "overlay: notch shown" 30 || fail "the notch never showed"
check "the app starts without a tray" wait_for_log "$log" "app: no system tray yet; the menu shows when one appears" 30
# The app has the address with the bus's guid; the test's own tools reach the bus that starts
# again at the same place without it.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$socket"

kill "$PRIVATE_BUS_PID"
wait "$PRIVATE_BUS_PID" 2>/dev/null || true
wait_for_log "$log" "session bus: went away" 10 || fail "the app never saw the bus go"
rm -f "$socket"
dbus-daemon --nofork --config-file="$PRIVATE_BUS_DIR/bus.conf" --address="unix:path=$socket" --print-address=3 \
  3>"$PRIVATE_BUS_DIR/address.again" 2>>"$PRIVATE_BUS_DIR/daemon.log" &
PRIVATE_BUS_PID=$!
xsession_wait 30 test -s "$PRIVATE_BUS_DIR/address.again" || fail "the bus did not start again"
wait_for_log "$log" "session bus: back" 10 || fail "the app never connected to the bus again"
echo "ok: the bus stopped and started again under the app"

# The session's first status-notifier watcher, with a host.
tray_watcher_start velmora-test || fail "no status-notifier watcher on the new bus"
started=$(now_ms)
xsession_wait 10 tray_item_listed "$pid" || fail "the item never registered with the watcher that came after the restart"
took=$(( $(now_ms) - started ))
item=$(tray_item_listed "$pid")
echo "figure: the first status-notifier watcher after a bus restart to the item registered: $took ms"
echo "ok: the item is registered as $item"
check "its menu holds the app's items" tray_item_menu_holds "$item" "Quit Velmora"

# The watcher ends; icewm, whose taskbar has an embedding tray, replaces openbox.
kill "$TRAY_WATCHER_PID"
wait "$TRAY_WATCHER_PID" 2>/dev/null || true
xsession_wait 10 bash -c '! gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.NameHasOwner org.kde.StatusNotifierWatcher | grep -q true' \
  || fail "the watcher did not end"
started=$(now_ms)
ICEWM_PRIVCFG=$work/icewm-tray icewm --replace >>"$work/icewm.out" 2>&1 &
xsession_track $!
xsession_wait 30 tray_item_embedded || fail "the item never came into icewm's tray"
icon=$(tray_item_embedded)
echo "figure: icewm --replace to the item in its tray: $(( $(now_ms) - started )) ms, at $icon"
drawn=$(grep "app: tray icon drawn in" "$log" | tail -1)
echo "log: ${drawn#* app: }"
drawn_for_the_tray() { [[ "$drawn" != *"for a status-notifier host"* ]]; }
check "the item is not drawn for a status-notifier host any more" drawn_for_the_tray

# The icon on icewm's bar: its strokes stand out from the light bar, dark, not white.
ink_on_bar() {
  import -window root "$shot.png" || return 1
  local geometry=${icon%%+*} x y
  x=$(cut -d+ -f2 <<<"$icon")
  y=$(cut -d+ -f3 <<<"$icon")
  convert "$shot.png" -crop "$geometry+$x+$y" +repage -colorspace gray -format '%[fx:minima.r] %[fx:maxima.r]' info: >"$work/ink"
  read -r darkest lightest <"$work/ink"
  awk -v d="$darkest" 'BEGIN { exit !(d < 0.35) }'
}
xsession_wait 10 ink_on_bar || fail "the icon on icewm's bar has no dark strokes (darkest $(cut -d' ' -f1 "$work/ink" 2>/dev/null))"
echo "ok: the icon's strokes on the bar: darkest $(cut -d' ' -f1 "$work/ink"), lightest $(cut -d' ' -f2 "$work/ink") ($shot.png)"
check "the app still runs" kill -0 "$pid"
echo PASS
