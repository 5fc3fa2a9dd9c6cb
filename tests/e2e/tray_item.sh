# Sourced by the end-to-end tests of the app's tray item.
#   tray_item_listed <pid>   prints the status-notifier watcher's entry ("service[/path]", the
#                            service often the item's unique name) whose connection is the
#                            process's; fails when none is
#   tray_item_menu_holds <entry> <label>
#                            whether the menu of the item at that entry, read as a host reads it
#                            (its layout over com.canonical.dbusmenu), holds the label
#   tray_item_embedded       prints "WxH+X+Y" of the app's item docked in an embedding tray near
#                            the foot of the screen (where icewm's taskbar is); fails when none is
#   tray_host_start <log> [option...]
#                            the test's own tray (tests/platform/tray_host.py: a watcher with its
#                            host in one process that never signals the host; options as the
#                            script has them), tracked, its pid in TRAY_HOST_PID; waits until it
#                            owns the watcher's name. What it saw goes to the log
#   tray_host_click <label>  the "clicked" event of that entry of the item's menu, sent by that host
#   menu_app_env <work>      sets MENU_APP_ENV, the app's variables under which every entry of its
#                            menu shows what it did: mail goes to a stand-in for xdg-open that
#                            keeps what it is given in work/opened, the update check to a
#                            loopback port nothing listens on
#   menu_entry_done <label> <log> <work> <pid> <count>
#                            whether that entry of the app's menu did its work, the log holding
#                            count lines of its sign before: the panel opened, the focus timer
#                            runs, the recap or the settings window shows, a mail link was handed
#                            on, the update check failed, the app ended
#   menu_entry_sign <label>  the log line of the entry's work (empty: none is logged)
tray_item_listed() {
  local entry owner
  for entry in $(gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
      --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems \
      2>/dev/null | grep -oE "'[^']+'" | tr -d "'"); do
    owner=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
      --method org.freedesktop.DBus.GetConnectionUnixProcessID "${entry%%/*}" 2>/dev/null | grep -oE '[0-9]+' | tail -1)
    [[ "$owner" == "$1" ]] && { echo "$entry"; return 0; }
  done
  return 1
}

tray_item_menu_holds() {
  local item=$1 service path menu
  service=${item%%/*}
  path=/${item#*/}
  [[ "$item" == */* ]] || path=/StatusNotifierItem
  menu=$(gdbus call --session --dest "$service" --object-path "$path" \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem Menu | grep -oE "/[A-Za-z0-9_/]+")
  gdbus call --session --dest "$service" --object-path "$menu" --method com.canonical.dbusmenu.GetLayout 0 -- -1 "[]" \
    | grep -qF "$2"
}

# One look at the window tree, so the time it takes to see the item is not counted against the app.
tray_item_embedded() {
  xwininfo -root -tree 2>/dev/null | grep -F '("velmora" "Velmora")' | awk '
    { for (i = 1; i <= NF; i++) if ($i ~ /^[0-9]+x[0-9]+\+/) { split($i, s, /[x+]/); split($(i + 1), a, /\+/) }
      if (s[1] <= 64 && s[2] <= 64 && a[3] >= 800) { printf "%dx%d+%d+%d\n", s[1], s[2], a[2], a[3]; found = 1; exit } }
    END { exit !found }'
}

# The seven entries of the app's menu, in order.
MENU_ENTRIES=("Open notch" "Start / pause focus timer" "Your Wrapped…" "Email Support…" "Check for Updates…"
  "Settings…" "Quit Velmora")

menu_app_env() {
  mkdir -p "$1/bin"
  cat >"$1/bin/xdg-open" <<EOF
#!/bin/sh
printf '%s\n' "\$*" >>"$1/opened"
EOF
  chmod +x "$1/bin/xdg-open"
  MENU_APP_ENV=(PATH="$1/bin:$PATH" PERCHKIT_UPDATE_FEED=http://127.0.0.1:9/appcast.xml no_proxy='*' NO_PROXY='*')
}

menu_entry_sign() {
  case $1 in
    "Open notch") echo "overlay: expand (unspecified)" ;;
    "Start / pause focus timer") echo "pomodoro: from the menu, now running" ;;
    "Check for Updates…") echo "update notice: check failed" ;;
  esac
}

menu_entry_done() {
  local sign
  sign=$(menu_entry_sign "$1")
  if [[ -n "$sign" ]]; then
    (( $(grep -cF -- "$sign" "$2" || true) > $5 ))
    return
  fi
  case $1 in
    "Your Wrapped…") xdotool search --onlyvisible --name '^Velmora Wrapped$' >/dev/null ;;
    "Email Support…") grep -q '^mailto:' "$3/opened" 2>/dev/null ;;
    "Settings…") xdotool search --onlyvisible --name '^Velmora Settings$' >/dev/null ;;
    # Ended, or ended and not yet waited for.
    "Quit Velmora") ! kill -0 "$4" 2>/dev/null || [[ "$(awk '{print $3}' "/proc/$4/stat" 2>/dev/null)" == Z ]] ;;
    *) return 1 ;;
  esac
}

tray_host_start() {
  local log=$1 _
  shift
  /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/../platform/tray_host.py" --log "$log" "$@" >>"$log.out" 2>&1 &
  TRAY_HOST_PID=$!
  xsession_track "$TRAY_HOST_PID"
  for _ in $(seq 300); do bus_name_owned org.kde.StatusNotifierWatcher && return 0; scope_nap 0.1; done
  echo "the test's tray did not start: $(cat "$log.out")" >&2
  return 1
}

tray_host_click() {
  gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /TestHost \
    --method org.velmora.TestHost.Click "$1" 2>/dev/null | grep -q true
}
