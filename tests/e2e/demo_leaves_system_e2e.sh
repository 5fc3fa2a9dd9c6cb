#!/usr/bin/env bash
# Demo mode acts on nothing outside the app. Under a private home and a private session bus that
# hold a file in the Trash, an agent settings file, a colour-scheme value and no autostart entry,
# every quick toggle the dashboard shows is tapped (a switch twice: on and back) and every switch
# and button of each page of the settings window is pressed from the keyboard. Afterwards every
# file under the home is byte for byte what it was, and the app sent no method call on the session or the system bus but ones that only read
# or listen (on the system bus: no inhibitor and no lock asked of the login manager).
# Usage: demo_leaves_system_e2e.sh <velmora binary> <artifact folder>
set -euo pipefail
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

# Places the app logs: "dashboard: toggle "Dark mode" at x,y wxh", "settings: tab "Focus" at …".
# centre_of <kind> <title>: the centre of the last place logged for it, "x y".
centre_of() {
  grep -F "$1 \"$2\" at " "$work/app.log" | tail -n1 | sed -E 's/.* at (-?[0-9]+),(-?[0-9]+) ([0-9]+)x([0-9]+)$/\1 \2 \3 \4/' \
    | awk '{print int($1 + $3 / 2), int($2 + $4 / 2)}'
}
count() { grep -cF -- "$1" "$work/app.log" || true; }
# wait_count <text> <more than>: until the log has more lines with text than given.
wait_count() {
  log_wait 20 "$work/app.log" "$1" -gt "$2"
}
# tap <x> <y>: the pointer goes there, then a click.
tap() { xdotool mousemove "$1" "$2"; xdotool click 1; }

# Every quick toggle the dashboard shows (dark mode, keep awake, lock, hidden files, empty the
# trash, and a screenshot where a screenshot tool is installed), each tapped twice: on and back.
# The ones that close the panel go last, lock the very last, each from a panel opened again.
closes_panel() { [[ "$1" == "Lock screen" || "$1" == Screenshot* || "$1" == "Sleep the display" ]]; }
tap_toggles() {
  local title x y said opens
  wait_for_log "$work/app.log" "frames: open size reached" 30 || fail "the dashboard never finished opening"
  for title in "Dark mode" "Keep awake" "Show hidden files" "Empty Trash" "Lock screen"; do
    wait_for_log "$work/app.log" "dashboard: toggle \"$title\" at " 20 || fail "the dashboard shows no $title toggle"
  done
  mapfile -t shown < <(grep -oE 'dashboard: toggle "[^"]+"' "$work/app.log" | sed -E 's/.*"(.+)"/\1/' | awk '!seen[$0]++')
  echo "the dashboard shows: ${shown[*]}"
  for title in "${shown[@]}"; do
    closes_panel "$title" && continue
    read -r x y <<<"$(centre_of "dashboard: toggle" "$title")"
    # Each tap is taken once the demo says what it would have done.
    said=$(count "demo: would")
    tap "$x" "$y"
    wait_count "demo: would" "$said" || fail "tapping $title did nothing"
    # What the user sees after the first tap: the switch on (the trash only ran).
    import -window root "$artifacts/demo-toggle-${title// /-}-once.png" 2>/dev/null || true
    said=$(count "demo: would")
    tap "$x" "$y"
    wait_count "demo: would" "$said" || fail "tapping $title again did nothing"
  done
  # What the user sees once those have been tapped twice: every toggle off again.
  import -window root "$artifacts/demo-toggles-twice.png" 2>/dev/null || true
  for title in "${shown[@]}"; do
    [[ "$title" != "Lock screen" ]] && closes_panel "$title" || continue
    tap_closing "$title"
  done
  tap_closing "Lock screen"
}
# tap_closing <title>: the toggle in a panel opened for it (on the notch, when the last one
# closed it), then its action said and the panel closed.
tap_closing() {
  local x y said closes opens
  if [[ "$(count 'overlay: collapse')" != 0 ]]; then
    opens=$(count "frames: open size reached")
    placed=$(count "dashboard: toggle \"$1\" at ")
    xdotool mousemove 720 10
    wait_count "frames: open size reached" "$opens" || fail "the panel did not open again for $1"
    # Each opening builds the page anew: its toggle says where it is once it is on the screen.
    wait_count "dashboard: toggle \"$1\" at " "$placed" || fail "the dashboard opened again without its $1 toggle"
  fi
  read -r x y <<<"$(centre_of "dashboard: toggle" "$1")"
  said=$(count "demo: would")
  closes=$(count "overlay: collapse")
  tap "$x" "$y"
  wait_count "overlay: collapse" "$closes" || fail "$1 did not close the panel"
  wait_count "demo: would" "$said" || fail "tapping $1 did nothing"
  import -window root "$artifacts/demo-toggle-${1// /-}-once.png" 2>/dev/null || true
}

# Every switch and button of each of the settings window's six pages: the page's tab is clicked,
# then the page is gone through with Tab, round to its tab again, and each control pressed with
# space. A folder chooser that a button opens is cancelled, the recap window put away and a
# shortcut being recorded let go (Escape), as a user who looked and changed their mind would.
# Each Tab is taken once the app logs where the keyboard went, or that the recorder took it.
moved_re='focus: |settings: a shortcut needs a modifier key'
moves() { grep -cE -- "$moved_re" "$work/app.log" || true; }
# keyboard_moved <moves before>: the log says the keyboard moved since, or a dialog or a menu that
# the last space opened holds it (one with a single button keeps it where it is).
keyboard_moved() {
  (($(moves) > $1)) && return 0
  xdotool search --onlyvisible --name '^(Velmora|Choose your calendar folder)$' >/dev/null && return 0
  grep -E -- "$moved_re" "$work/app.log" | tail -n1 | grep -qE "focus: (QMenu|QComboBoxListView) "
}
press_settings() {
  local page title x y i before last
  window=$(xdotool search --name '^Velmora Settings$' | head -n1)
  [[ -n "$window" ]] || fail "the settings window did not open"
  page=0
  # Dashboard last: a tile picked up there holds the pointer.
  for title in General Tools Shortcuts Toggles Focus Dashboard; do
    page=$((page + 1))
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
    wait_for_log "$work/app.log" "settings: tab \"$title\" at " 20 || fail "the settings window shows no $title tab"
    read -r x y <<<"$(centre_of "settings: tab" "$title")"
    tap "$x" "$y"
    for i in $(seq 40); do
      before=$(moves)
      xdotool key Tab
      xsession_wait 20 keyboard_moved "$before" || fail "the keyboard did not move on page $title"
      last=$(grep -E -- "$moved_re" "$work/app.log" | tail -n1)
      if [[ "$last" == *"focus: QMenu "* || "$last" == *"focus: QComboBoxListView "* ]]; then
        before=$(moves)
        xdotool key Escape
        log_wait 20 "$work/app.log" "$moved_re" -gt "$before" E \
          || fail "a menu on page $title did not close"
        continue
      fi
      if [[ "$last" == *"a shortcut needs a modifier key"* ]]; then
        xdotool key Escape
        continue
      fi
      dismiss_dialogs && continue
      # Round the page and back at its tab: every control has had its press.
      [[ "$last" == *"focus: QTabBar "* ]] && break
      # A list to choose from is looked at, not opened: its popup would keep the keyboard.
      [[ "$last" == *"focus: QComboBox "* ]] && continue
      xdotool key space
    done
    import -window root "$artifacts/demo-settings-$page.png" 2>/dev/null || true
  done
}
# A folder chooser or the update check's answer is closed, the recap window put away; the
# settings window has the keyboard again once its move back is logged. True when there was one.
dismiss_dialogs() {
  local dialog name focus dismissed=1
  # One look for any of them first: most presses open none.
  xdotool search --onlyvisible --name '^(Choose your calendar folder|Velmora|Velmora Wrapped)$' >/dev/null 2>&1 \
    || return 1
  for name in 'Choose your calendar folder' 'Velmora'; do
    dialog=$(xdotool search --onlyvisible --name "^$name\$" 2>/dev/null | head -n1 || true)
    [[ -n "$dialog" ]] || continue
    focus=$(count "in \"Velmora Settings\"")
    xdotool windowactivate --sync "$dialog" 2>/dev/null || true
    xdotool key Escape
    xsession_wait 20 bash -c "! xdotool search --onlyvisible --name '^$name\$' >/dev/null" \
      || fail "the window '$name' did not close"
    xdotool windowactivate --sync "$window" 2>/dev/null || true
    wait_count "in \"Velmora Settings\"" "$focus" || fail "the settings window did not get the keyboard back"
    dismissed=0
  done
  dialog=$(xdotool search --onlyvisible --name '^Velmora Wrapped$' 2>/dev/null | head -n1 || true)
  if [[ -n "$dialog" ]]; then
    focus=$(count "in \"Velmora Settings\"")
    xdotool windowminimize --sync "$dialog" 2>/dev/null || true
    xdotool windowactivate --sync "$window" 2>/dev/null || true
    wait_count "in \"Velmora Settings\"" "$focus" || fail "the settings window did not get the keyboard back"
    dismissed=0
  fi
  return $dismissed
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
  scope_nap 0.1
done

# The system bus: the machine's own when there is one, watched as root may; else a private bus
# standing in for it, with a pretend login manager on it that would hand out inhibitors.
if [[ -S /run/dbus/system_bus_socket && -z "${DBUS_SYSTEM_BUS_ADDRESS:-}" ]]; then
  system_bus=(--system)
  system_watch=(--system)
else
  # Configured as the private session bus is: nothing of the machine's can be started on it.
  dbus-daemon --config-file="$PRIVATE_BUS_DIR/bus.conf" --fork --print-address=3 --print-pid=4 \
    3>"$work/system-bus.address" 4>"$work/system-bus.pid"
  export DBUS_SYSTEM_BUS_ADDRESS
  DBUS_SYSTEM_BUS_ADDRESS=$(head -n1 "$work/system-bus.address")
  system_bus=(--bus="$DBUS_SYSTEM_BUS_ADDRESS")
  system_watch=(--address "$DBUS_SYSTEM_BUS_ADDRESS")
  /usr/bin/python3 -m dbusmock --system --template logind >/dev/null 2>&1 &
  xsession_track $!
  for _ in $(seq 50); do
    dbus-send "${system_bus[@]}" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.login1 2>/dev/null | grep -q true && break
    scope_nap 0.1
  done
fi
dbus-monitor "${system_watch[@]}" "type='method_call'" >"$work/system-bus.txt" 2>&1 &
xsession_track $!

# The demo's calendar has a meeting at the next full hour, and hovering opens on it in the ten
# minutes before: the app keeps a morning's time with no meeting near, so hovering opens the
# dashboard at whatever time the test runs.
faketime_lib=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -n1)
[[ -n "$faketime_lib" ]] || fail "libfaketime is not installed"
xsession_start
xsession_app "$home" "$work/app.log" "$work/app.out" "$app" TMPDIR="$home/tmp" XDG_DOWNLOAD_DIR="$home/Downloads" \
  GSETTINGS_BACKEND=keyfile PERCHKIT_DEMO=1 PERCHKIT_START_EXPANDED=1 PERCHKIT_START_TAB=dashboard \
  PERCHKIT_PIN_EXPANDED=1 PERCHKIT_OPEN_SETTINGS=general \
  TZ=UTC LD_PRELOAD="$faketime_lib" FAKETIME="@2026-12-14 10:20:00" FAKETIME_DONT_FAKE_MONOTONIC=1 FAKETIME_DONT_RESET=1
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

kill "$app_pid" 2>/dev/null || true
wait "$app_pid" 2>/dev/null || true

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
