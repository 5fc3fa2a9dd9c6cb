# Sourced by the end-to-end tests of the app's tray item.
#   tray_item_listed <pid>   prints the status-notifier watcher's entry ("service[/path]", the
#                            service often the item's unique name) whose connection is the
#                            process's; fails when none is
#   tray_item_menu_holds <entry> <label>
#                            whether the menu of the item at that entry, read as a host reads it
#                            (its layout over com.canonical.dbusmenu), holds the label
#   tray_item_embedded       prints "WxH+X+Y" of the app's item docked in an embedding tray near
#                            the foot of the screen (where icewm's taskbar is); fails when none is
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
