#!/usr/bin/env bash
# The session bus ends under the running app (its daemon stopped, with the calendar server's
# module loaded and the calendar server on the bus) and a bus starts again at the same address:
# the app keeps running with its notch, and what it had on the bus is there again on the new
# one: the running copy's name (a second launch hands over to it), the tray item (a status-
# notifier watcher that starts on the new bus lists it, though it answers late and never signals
# its host), the calendar server (started again by the calendar's reconnection).
# Usage: bus_restart_e2e.sh <velmora binary> <artifact folder> [window manager]
set -euo pipefail
app=$1
artifacts=$2
export XSESSION_WM=${3:-openbox}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/e2e/xsession.sh"
source "$here/tray_item.sh"

# The home first: the calendar server the bus starts lives in it (a service inherits the bus's
# environment), and the bus may start it only from copies of its own files.
home=$(mktemp -d)
xsession_home "$home"
calendar=(org.gnome.evolution.dataserver.Sources5 org.gnome.evolution.dataserver.Calendar8
  org.gnome.evolution.dataserver.AddressBook10)
for name in "${calendar[@]}"; do private_bus_service_file "$name" >/dev/null || calendar=(); done
private_bus_start "${calendar[@]}" || { rm -rf "$home"; exit 1; }
xsession_e2e "$artifacts"
trap 'xsession_stop; private_bus_stop; xsession_unmount "$work"; xsession_unmount "$home"; rm -rf "$work" "$home"' EXIT
socket=${PRIVATE_BUS_ADDRESS#unix:path=}
socket=${socket%%,*}
xsession_start
echo "window manager: $(wmctrl -m | head -1), calendar server on the bus: ${#calendar[@]} service(s)"
log=$work/debug.log
shot=$artifacts/bus-restart-$XSESSION_WM

tray_watcher_start velmora-test || fail "no status-notifier watcher"
xsession_app "$home" "$log" "$work/app.out" "$app"
pid=$XSESSION_APP_PID
# The app has the address as the session names it, with the bus's guid; the test's own tools
# reach the bus that starts again at the same place without it.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$socket"
wait_for_log "$log" "overlay: notch shown" 30 || fail "the notch never showed"
wait_for_log "$log" "app: tray icon drawn in" 30 || fail "the tray item never showed"
# The calendar server's module is loaded once the notch has painted, and reads the calendars.
if ((${#calendar[@]})); then
  xsession_wait 30 bus_name_owned org.gnome.evolution.dataserver.Sources5 || true
  check "the calendar server runs on the bus" bus_name_owned org.gnome.evolution.dataserver.Sources5
fi
copy_name() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.ListNames 2>/dev/null | grep -oE "com\.halvardon\.Velmora\.[A-Za-z0-9_.]+" | head -1
}
name=$(copy_name)
check "the running copy owns its name ($name)" test -n "$name"

xsession_wait 10 tray_item_listed "$pid" || fail "the tray item is not listed by the watcher"

# The notch: a run of black pixels across the top centre of the screen.
notch_pixels() {
  convert "$1" -crop 400x1+520+5 +repage -colorspace gray -fx 'u < 0.1 ? 1 : 0' -format '%[fx:int(mean*w+0.5)]' info:
}
notch_there() { (( $(notch_pixels "$1") > 100 )); }
shot_until "$shot-before.png" notch_there || fail "no notch before the bus went"
before=$(notch_pixels "$shot-before.png")

# The bus's daemon is stopped, as a session's bus restarting or ending stops it.
stopped=$(now_ms)
kill "$PRIVATE_BUS_PID"
wait "$PRIVATE_BUS_PID" 2>/dev/null || true
wait_for_log "$log" "session bus: went away" 10 || fail "the app never saw the bus go"
if ((${#calendar[@]})); then
  wait_for_log "$log" "calendar: the session bus went away" 10 || fail "the calendar never saw the bus go"
fi
# What the calendar's library did when the bus closed would have ended the app by now (it did
# so 6 ms after saying the calendar sources went away): it runs, and has not quit.
check "the app still runs after the bus went" kill -0 "$pid"
check "the app did not quit" bash -c "! grep -qF 'quit:' '$log'"
shot_until "$shot-bus-gone.png" notch_there || fail "the notch is not on the screen after the bus went"
after=$(notch_pixels "$shot-bus-gone.png")
echo "ok: notch pixels on row 5: $before before, $after with the bus gone ($shot-bus-gone.png)"
check "the app still runs" kill -0 "$pid"
check "the bus going is said once" test "$(grep -c 'session bus: went away' "$log")" -eq 1

# A bus starts again at the same address.
rm -f "$socket"
restarted=$(now_ms)
dbus-daemon --nofork --config-file="$PRIVATE_BUS_DIR/bus.conf" --address="unix:path=$socket" --print-address=3 \
  3>"$PRIVATE_BUS_DIR/address.again" 2>>"$PRIVATE_BUS_DIR/daemon.log" &
PRIVATE_BUS_PID=$!
xsession_wait 30 test -s "$PRIVATE_BUS_DIR/address.again" || fail "the bus did not start again"
wait_for_log "$log" "session bus: back" 10 || fail "the app never connected to the bus again"
back=$(log_ms "$log" "session bus: back")
echo "figure: bus stopped to started again: $((restarted - stopped)) ms; started to the app connected: $((back - restarted)) ms"
xsession_wait 10 bus_name_owned "$name" || fail "the running copy's name is not owned again"
echo "ok: the running copy owns $name again"
# A second launch finds the running copy on the new bus, hands over and opens its panel.
expanded=$(grep -c "overlay: expand" "$log" || true)
(xsession_home "$home" && PERCHKIT_DEBUG_LOG=$work/second.log exec "$app") >"$work/second.out" 2>&1 &
second=$!
for _ in $(seq 200); do kill -0 "$second" 2>/dev/null || break; scope_nap 0.05; done
check "the second launch ended" bash -c "! kill -0 $second 2>/dev/null"
log_wait 10 "$log" "overlay: expand" -gt "$expanded" \
  || fail "the second launch did not open the running copy's panel"
echo "ok: a second launch on the new bus opened the running copy's panel"
# The desktop's tray starts again on the new bus, a panel busy starting whose host lives in its
# watcher and answers seconds late (tray_host.py): the app's own item registers with it, not an
# item docked in an embedding tray (icewm has one), and its menu works through the tray.
tray_host_start "$work/host.log" --late 4 || fail "no tray on the new bus"
xsession_wait 40 tray_item_listed "$pid" || fail "the tray item did not register on the new bus"
item=$(tray_item_listed "$pid")
own_item() { [[ "$item" == "org.kde.StatusNotifierItem-$pid-"*/StatusNotifierItem ]]; }
check "the app's own item is listed by the tray on the new bus ($item)" own_item
timer="Start / pause focus timer"
tray_host_click "$timer" || fail "the tray could not click \"$timer\""
xsession_wait 20 menu_entry_done "$timer" "$log" "$work" "$pid" 0 || fail "\"$timer\" clicked through the tray did nothing"
echo "ok: \"$timer\" clicked through the tray on the new bus started the focus timer"
if ((${#calendar[@]})); then
  # Started by the calendar's reading again. GLib hands its users one shared connection per
  # bus, and one that something in the process still holds (dconf's settings client keeps the one
  # it got for good) is handed out even when closed: then the calendars stay empty until the app
  # starts again, and the app says so once.
  held="calendar: the connection to the former session bus is still held"
  held_or_running() { grep -qF "$held" "$log" || bus_name_owned org.gnome.evolution.dataserver.Sources5; }
  xsession_wait 60 held_or_running || true
  if grep -qF "$held" "$log"; then
    echo "note: the former bus's connection is still held in the process; the calendars are not read on the new bus"
  else
    check "the calendar reads the calendar server on the new bus again" bus_name_owned org.gnome.evolution.dataserver.Sources5
  fi
fi
check "the app still runs with the bus back" kill -0 "$pid"
# Each change of the bus is one line of the app's, wherever it writes.
grep -E "session bus:|calendar:|instance:" "$log" | grep -v "frames:" || true
check "nothing the app wrote to stderr is repeated" bash -c "! sort '$work/app.out' | uniq -d | grep -q ."
echo PASS
