#!/usr/bin/env bash
# A quit with every store changed, on a disk where putting a save on the disk is slow: the quit
# asks every store at once and waits for all of them against one deadline.
#   slow   every store's save 300 ms slower: all of them are on disk within the deadline, status 0
#   stuck  the notes' save never finishes: the others are on disk, the log names the notes, the
#          status is the signal's, and "every store saved" is not said
# The stores changed: a focus block run out (the recap history and the settings), a picture put on
# the shelf and converted, the pointer moved (its mileage), a window in front (screen time), a task
# typed, and a note typed just before SIGTERM.
# Usage: quit_slow_disk_e2e.sh <velmora binary> <artifact folder> <stall library> slow|stuck
set -euo pipefail
app=$1
artifacts=$2
stall=$3
mode=$4
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/e2e/xsession.sh"
xsession_e2e "$artifacts"

home=$work/home
data=$home/data/Velmora
mkdir -p "$home/config/Velmora"
# Ctrl+Alt = 4096 + 2048; keysyms: t 116, n 110.
cat >"$home/config/Velmora/defaults.json" <<'JSON'
{"toolShortcuts": {
  "tasks": {"keyCode": 116, "modifiers": 6144, "display": "Ctrl+Alt+T"},
  "notes": {"keyCode": 110, "modifiers": 6144, "display": "Ctrl+Alt+N"}
}}
JSON
convert -size 64x48 xc:'#3a7bd5' "$work/picture.png"
# SLOW_FSYNC_MS sets another delay, for comparing builds.
slow=${SLOW_FSYNC_MS:-300}
case $mode in
  slow) disk=(VELMORA_SLOW_FSYNC_MS="$slow") ;;
  stuck) disk=(VELMORA_SLOW_FSYNC_MS="$slow" VELMORA_STALL_FSYNC=.notes.json.velmora-save-) ;;
  *) fail "no such mode: $mode" ;;
esac

xsession_start
xsession_front_window storetarget StoreTarget || fail "no window in front"
log=$work/app.log
xsession_app "$home" "$log" "$work/app.out" "$app" LD_PRELOAD="$stall" "${disk[@]}" \
  PERCHKIT_PIN_EXPANDED=1 PERCHKIT_POMODORO_TEST=2 PERCHKIT_TEST_CONVERT_FILE="$work/picture.png"
pid=$XSESSION_APP_PID
wait_for_log "$log" "overlay: notch shown" 30 || fail "the notch never showed"
wait_for_log "$log" "screen time: front wmclass:storetarget" 20 || fail "screen time did not see the window in front"
wait_for_log "$log" "shortcuts: 2 registered" 20 || fail "the shortcuts were not registered"
wait_for_log "$log" "shelf: converted picture.png" 20 || fail "the picture was not converted"
wait_for_log "$log" "pomodoro: work block done" 20 || fail "the focus block did not end"

focused() { tail -n1 <(grep -F 'focus: ' "$log") | grep -qF "in \"Velmora panel\""; }
# open <key> <tool> <control>: the tool's page by its shortcut, and the keyboard in its control.
open() {
  local at
  xdotool key "$1"
  wait_for_log "$log" "shortcuts: fired $2" 15 || fail "$1 did not open $2"
  wait_for_log "$log" "$3 at " 15 || fail "the app never said where $3 is"
  at=$(control_centre "$log" "$3")
  # shellcheck disable=SC2086
  xdotool mousemove $at click 1
  xsession_wait 10 focused || fail "the click gave $2 no keyboard"
}

# The pointer travels across the screen, away from the notch, as a mouse moves it (a warp to a
# place is no way travelled).
xdotool mousemove 200 700
moves=()
for i in $(seq 10); do moves+=(mousemove_relative -- 100 0 sleep 0.03); done
xdotool "${moves[@]}"
open ctrl+alt+t tasks 'field "Add a task, press Return"'
xdotool type --delay 20 "a task before the quit"
xdotool key Return
wait_for_log "$log" "tasks: added, 1 in all" 10 || fail "the task was not added"
open ctrl+alt+n notes "notes: editor"
xdotool type --delay 20 "a note at the quit"
# At once: the note's save is still held back for the pause in typing, the mileage's for its timer.
asked=$(now_ms)
kill -TERM "$pid"
for i in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; scope_nap 0.05; done
ended=$(now_ms)
check "the app ended within the quit's deadline" bash -c "! kill -0 $pid 2>/dev/null"
rc=0
wait "$pid" || rc=$?
echo "figure: $mode: ended $((ended - asked)) ms after SIGTERM, status $rc"
grep -F "quit: " "$log" || true

today=$(date +%F)
saved() { grep -qF -- "$2" "$data/$1"; }
check "the task is on disk" saved tasks.json '"a task before the quit"'
check "the shelf is on disk" saved shelf.json '"picture.jpg"'
check "the focus block is in the recap history" python3 -c '
import json, sys
days = json.load(open(sys.argv[1]))["days"]
sys.exit(0 if days.get(sys.argv[2], {}).get("focusBlocks", 0) >= 1 else 1)' "$data/wrapped-history.json" "$today"
check "the focus block is in the settings" saved ../../config/Velmora/defaults.json "pomodoro.completed."
check "the pointer's way is on disk" python3 -c '
import json, sys
sys.exit(0 if json.load(open(sys.argv[1])).get(sys.argv[2], 0) > 0 else 1)' "$data/cursor-mileage.json" "$today"
# Every second in front until the quit is credited, not only those of the last minute's save.
seconds=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["wmclass:storetarget"]["seconds"])' \
  "$data/screentime/$today.json")
front=$(( (asked - $(log_ms "$log" "screen time: front wmclass:storetarget")) / 1000 ))
echo "figure: $mode: $seconds s of screen time on disk, $front s in front"
check "the screen time until the quit is on disk" python3 -c 'import sys; sys.exit(0 if float(sys.argv[1]) >= float(sys.argv[2]) - 1 else 1)' \
  "$seconds" "$front"

if [[ $mode == slow ]]; then
  check "the note is on disk" saved notes.json "a note at the quit"
  check "the quit said every store was saved" grep -qF "quit: every store saved" "$log"
  check "it ended as a saved quit (status 0)" test "$rc" = 0
  check "the quit ended before the watchdog" bash -c "! grep -qF 'still busy' '$work/app.out'"
else
  check "the log names the store not saved" grep -qF "quit: notes not saved: still writing at the deadline" "$log"
  check "only that store" test "$(grep -c ' not saved: ' "$log")" = 1
  check "the quit did not say every store was saved" bash -c "! grep -qF 'quit: every store saved' '$log'"
  check "it ended by the signal, not as a saved quit (status $rc)" test "$rc" = 143
  check "it said why on stderr" grep -qF "velmora: not every store saved within" "$work/app.out"
  check "the note's earlier file is untouched" bash -c "[[ ! -e '$data/notes.json' ]]"
fi
