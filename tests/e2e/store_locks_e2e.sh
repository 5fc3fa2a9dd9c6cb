#!/usr/bin/env bash
# Another process holds the save lock of the data and config folders for as long as the test
# runs (a copy stopped in a debugger, a hung network home). The notch still appears at once,
# typing tasks and a note never stalls the panel, and SIGTERM a second after the last key ends
# the app cleanly with every task and the note on disk.
# Usage: store_locks_e2e.sh <velmora binary> <artifact folder>
set -euo pipefail
app=$1
artifacts=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/e2e/xsession.sh"
xsession_e2e "$artifacts"

home=$work/home
data=$home/data/Velmora
config=$home/config/Velmora
mkdir -p "$data" "$config"
for folder in "$data" "$config"; do
  flock -x "$folder" sleep 600 &
  xsession_track $!
done
# Both locks are held before the app starts.
held() { ! flock -x -n "$1" true; }
xsession_wait 10 held "$data" || fail "the data folder's lock was not taken"
xsession_wait 10 held "$config" || fail "the config folder's lock was not taken"

xsession_start

focused() { tail -n1 <(grep -F 'focus: ' "$1") | grep -qF "$2"; }
count_of() { grep -c -- "$2" "$1" || true; }
ended_within() {
  local pid=$1 seconds=$2 i
  for i in $(seq $((seconds * 20))); do kill -0 "$pid" 2>/dev/null || return 0; scope_nap 0.05; done
  return 1
}

# One run: the panel opens on <tab>, the control logged as <what> is clicked, <keys> is typed,
# and SIGTERM follows a second after the last key. Its exit status goes in rc.
run() {
  local tab=$1 what=$2 log=$work/$1.log started at
  shift 2
  started=$(now_ms)
  xsession_app "$home" "$log" "$work/$tab.out" "$app" \
    PERCHKIT_START_EXPANDED=1 PERCHKIT_START_TAB="$tab" PERCHKIT_PIN_EXPANDED=1
  pid=$XSESSION_APP_PID
  wait_for_log "$log" "overlay: notch shown" 10 || fail "$tab: the notch did not show"
  echo "figure: $tab: notch shown $(( $(log_ms "$log" "overlay: notch shown") - started )) ms after the start, with both folders locked"
  wait_for_log "$log" "$what at " 10 || fail "$tab: the app never said where $what is"
  at=$(control_centre "$log" "$what")
  # shellcheck disable=SC2086
  xdotool mousemove $at click 1
  xsession_wait 10 focused "$log" "in \"Velmora panel\"" || fail "$tab: the click gave the panel no keyboard"
  typed_at=$(now_ms)
  "$@"
  sleep 1
  kill -TERM "$pid"
  ended_within "$pid" 5 || fail "$tab: the app was still running 5 s after SIGTERM"
  rc=0
  wait "$pid" || rc=$?
  check "$tab: the app ended cleanly on SIGTERM (status $rc)" test "$rc" = 0
  check "$tab: the quit said every store was saved" grep -qF "quit: every store saved" "$log"
}

type_tasks() {
  local i
  for i in 1 2 3 4 5; do
    xdotool type --delay 20 "locked task $i"
    xdotool key Return
  done
  xsession_wait 10 test "$(count_of "$work/tasks.log" 'tasks: added,')" = 5 || fail "tasks: not all five were added"
  echo "figure: tasks: five typed and added in $(( $(log_ms "$work/tasks.log" 'tasks: added, 5 in all') - typed_at )) ms"
}
run tasks 'field "Add a task, press Return"' type_tasks
for i in 1 2 3 4 5; do
  check "task $i is on disk" grep -qF "\"locked task $i\"" "$data/tasks.json"
done

type_note() { xdotool type --delay 20 "a note typed under a held lock"; }
run notes "notes: editor" type_note
check "the note is on disk" grep -qF "a note typed under a held lock" "$data/notes.json"
