#!/usr/bin/env bash
# Demo mode acts on nothing outside the app. Under a private home and a private session bus that
# hold a file in the Trash, an agent settings file, a colour-scheme value and no autostart entry,
# every quick toggle the dashboard shows is tapped twice and every switch and button of each page
# of the settings window is pressed from the keyboard. Afterwards every file under the home is byte for byte what
# it was, and the app sent no method call on the session or the system bus but ones that only read
# or listen (on the system bus: no inhibitor and no lock asked of the login manager).
# Usage: demo_leaves_system_e2e.sh <velmora binary> <artifact folder>
set -euo pipefail
if [[ -z "${VELMORA_E2E_PRIVATE_BUS:-}" ]]; then
  VELMORA_E2E_PRIVATE_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
app=$1
artifacts=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/e2e/xsession.sh"
xsession_e2e "$artifacts"

home=$work/home
mkdir -p "$home/data/Trash/files" "$home/data/Trash/info" "$home/.claude" "$home/config" "$home/tmp"
printf 'kept\n' >"$home/data/Trash/files/old note.txt"
printf '[Trash Info]\nPath=%s/old note.txt\nDeletionDate=2026-01-02T03:04:05\n' "$home" \
  >"$home/data/Trash/info/old note.txt.trashinfo"
printf '{\n  "model": "kept",\n  "hooks": {}\n}\n' >"$home/.claude/settings.json"
# The colour scheme as the desktop keeps it, in GLib's key file under the private home.
(xsession_home "$home" && GSETTINGS_BACKEND=keyfile gsettings set org.gnome.desktop.interface color-scheme \
  prefer-light) || fail "could not set the colour scheme"

# The runtime folder is the run's own scratch (the running copy's lock), gone at logout.
hash_home() { (cd "$home" && find . -path ./runtime -prune -o -type f -print0 | sort -z | xargs -0 sha256sum) }
hash_home >"$work/before.txt"
check "the colour scheme is kept under the home" grep -q "color-scheme" "$home/config/glib-2.0/settings/keyfile"

# The quick toggles the dashboard shows by default, in their row (dark mode, keep awake, lock,
# hidden files, empty the trash), each tapped twice: on and back. Lock goes last: it closes the
# panel first, as locking the real screen would.
tap_toggles() {
  local x
  # The pointer comes to rest over the panel first: a click on the way in is taken by the hover.
  xdotool mousemove 943 244
  sleep 1
  for x in 943 981 1056 1095 1018; do
    # What the user sees once the others have been tapped twice: every toggle off again.
    [[ $x == 1018 ]] && import -window root "$artifacts/demo-toggles-twice.png" 2>/dev/null || true
    xdotool mousemove "$x" 244 click 1
    sleep 1
    # What the user sees after the first tap: the switch on (the trash, and lock, only ran).
    import -window root "$artifacts/demo-toggle-$x-once.png" 2>/dev/null || true
    xdotool mousemove "$x" 244 click 1
    sleep 1
  done
}

# Every switch and button of each of the settings window's six pages: the page's tab is clicked,
# then the page is gone through with Tab and each control pressed with space. A folder chooser
# that a button opens is cancelled, and the recap window put away, as a user who looked and
# changed their mind would.
press_settings() {
  local window page x i dialog
  window=$(xdotool search --name '^Velmora Settings$' | head -n1)
  [[ -n "$window" ]] || fail "the settings window did not open"
  page=0
  # The tabs' centres, from the window's left edge: General, Tools, Shortcuts, Toggles, Focus and
  # Dashboard (last: a tile picked up there holds the pointer).
  for x in 65 150 240 450 537 347; do
    page=$((page + 1))
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
    xdotool mousemove --window "$window" "$x" 28 click 1
    sleep 0.3
    for i in $(seq 24); do
      xdotool key Tab space
      sleep 0.1
      dialog=$(xdotool search --name '^Choose your calendar folder$' 2>/dev/null | head -n1 || true)
      if [[ -n "$dialog" ]]; then
        xdotool windowactivate --sync "$dialog" 2>/dev/null || true
        xdotool key Escape
        sleep 0.3
        xdotool windowactivate --sync "$window" 2>/dev/null || true
      fi
      dialog=$(xdotool search --name '^Velmora Wrapped$' 2>/dev/null | head -n1 || true)
      if [[ -n "$dialog" ]]; then
        xdotool windowminimize "$dialog" 2>/dev/null || true
        sleep 0.3
        xdotool windowactivate --sync "$window" 2>/dev/null || true
      fi
    done
    import -window root "$artifacts/demo-settings-$page.png" 2>/dev/null || true
  done
}

dbus-monitor --session "type='method_call'" >"$work/bus.txt" 2>&1 &
xsession_track $!

# A screen saver on the bus, as every desktop has: keep awake and lock are offered only where one
# (or the login manager) answers. The demo must still never call it.
/usr/bin/python3 -m dbusmock --session org.freedesktop.ScreenSaver /org/freedesktop/ScreenSaver \
  org.freedesktop.ScreenSaver >/dev/null 2>&1 &
xsession_track $!
for _ in $(seq 50); do
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.ScreenSaver 2>/dev/null | grep -q true && break
  sleep 0.1
done

# The system bus: the machine's own when there is one, watched as root may; else a private bus
# standing in for it, with a pretend login manager on it that would hand out inhibitors.
if [[ -S /run/dbus/system_bus_socket && -z "${DBUS_SYSTEM_BUS_ADDRESS:-}" ]]; then
  system_bus=(--system)
  system_watch=(--system)
else
  dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$work/system-bus.address" 4>"$work/system-bus.pid"
  xsession_track "$(cat "$work/system-bus.pid")"
  export DBUS_SYSTEM_BUS_ADDRESS
  DBUS_SYSTEM_BUS_ADDRESS=$(head -n1 "$work/system-bus.address")
  system_bus=(--bus="$DBUS_SYSTEM_BUS_ADDRESS")
  system_watch=(--address "$DBUS_SYSTEM_BUS_ADDRESS")
  /usr/bin/python3 -m dbusmock --system --template logind >/dev/null 2>&1 &
  xsession_track $!
  for _ in $(seq 50); do
    dbus-send "${system_bus[@]}" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.login1 2>/dev/null | grep -q true && break
    sleep 0.1
  done
fi
dbus-monitor "${system_watch[@]}" "type='method_call'" >"$work/system-bus.txt" 2>&1 &
xsession_track $!

xsession_start
xsession_app "$home" "$work/app.log" "$work/app.out" "$app" TMPDIR="$home/tmp" XDG_DOWNLOAD_DIR="$home/Downloads" \
  GSETTINGS_BACKEND=keyfile PERCHKIT_DEMO=1 PERCHKIT_START_EXPANDED=1 PERCHKIT_START_TAB=dashboard \
  PERCHKIT_PIN_EXPANDED=1 PERCHKIT_OPEN_SETTINGS=general
app_pid=$XSESSION_APP_PID
wait_for_log "$work/app.log" "overlay: expand" 30 || fail "the dashboard did not open"

# The app's name on the bus, to tell its calls from the monitor's and the bus's own.
app_names=()
names=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
  org.freedesktop.DBus.ListNames | grep -o '":[0-9.]*"' | tr -d '"' || true)
for name in $names; do
  pid=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetConnectionUnixProcessID "string:$name" 2>/dev/null | awk '/uint32/ {print $2}' || true)
  if [[ "$pid" == "$app_pid" ]]; then app_names+=("$name"); fi
done
check "the app is on the private bus" test "${#app_names[@]}" -gt 0
# And on the system bus, where it follows the login manager.
system_names=()
names=$(dbus-send "${system_bus[@]}" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
  org.freedesktop.DBus.ListNames | grep -o '":[0-9.]*"' | tr -d '"' || true)
for name in $names; do
  pid=$(dbus-send "${system_bus[@]}" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetConnectionUnixProcessID "string:$name" 2>/dev/null | awk '/uint32/ {print $2}' || true)
  if [[ "$pid" == "$app_pid" ]]; then system_names+=("$name"); fi
done
check "the app is on the system bus" test "${#system_names[@]}" -gt 0

tap_toggles
press_settings

sleep 2
kill "$app_pid" 2>/dev/null || true
wait "$app_pid" 2>/dev/null || true
sleep 0.5

hash_home >"$work/after.txt"
diff "$work/before.txt" "$work/after.txt" >&2 || fail "files under the home changed"
echo "ok: every file under the home is as it was"

# Calls that only read, listen, or name the app itself.
allowed='^(Hello|AddMatch|RemoveMatch|RequestName|ReleaseName|ListNames|ListActivatableNames|NameHasOwner|GetNameOwner|GetConnectionUnixProcessID|GetConnectionUnixUser|GetConnectionCredentials|Get|GetAll|Introspect|Ping|GetMachineId|GetId|GetCapabilities|GetServerInformation|Read|ReadAll|ReadOne|RegisterStatusNotifierItem)$'
calls=$(for name in "${app_names[@]}"; do
  grep -F "sender=$name " "$work/bus.txt" | grep -o 'member=[A-Za-z0-9_]*' | cut -d= -f2
done | sort | uniq -c)
echo "the app's calls on the bus:" >&2
echo "$calls" >&2
changing=$(echo "$calls" | awk '{print $2}' | grep -vE "$allowed" || true)
check "no call that changes something left the app" test -z "$changing"
system_allowed='^(Hello|AddMatch|RemoveMatch|GetNameOwner|NameHasOwner|ListNames|ListActivatableNames|GetConnectionUnixProcessID|Get|GetAll|GetManagedObjects|Introspect|Ping|GetSession|GetSessionByPID)$'
system_calls=$(for name in "${system_names[@]}"; do
  grep -F "sender=$name " "$work/system-bus.txt" | grep -o 'member=[A-Za-z0-9_]*' | cut -d= -f2
done | sort | uniq -c)
echo "the app's calls on the system bus:" >&2
echo "$system_calls" >&2
system_changing=$(echo "$system_calls" | awk '{print $2}' | grep -vE "$system_allowed" || true)
check "no inhibitor, lock or other change was asked on the system bus" test -z "$system_changing"
for action in "turn dark mode on" "turn dark mode off" "turn keep awake on" "turn keep awake off" \
  "turn showing hidden files on" "turn showing hidden files off" "empty the trash" "lock the screen" \
  "add the alert hook" "turn launch at login on"; do
  check "the demo said it would $action" grep -q "demo: would $action" "$work/app.log"
done
