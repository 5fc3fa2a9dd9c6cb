# Sourced by the end-to-end tests of the app's tray item.
#   tray_item_listed <pid>   prints the status-notifier watcher's entry ("service[/path]", the
#                            service often the item's unique name) whose connection is the
#                            process's; fails when none is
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
