#!/usr/bin/env bash
# A quit asked for without a signal (as the menu's Quit does) while a worker is stuck opening a
# file that never opens (a hung network folder): the stores are saved and the app ends within
# its quit deadline, not waiting for the worker.
# Usage: quit_stuck_worker_e2e.sh <velmora binary> <artifact folder> <stall library>
set -euo pipefail
app=$1
artifacts=$2
stall=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/e2e/xsession.sh"
xsession_e2e "$artifacts"

# The screenshot watcher's worker reads the desktop's German catalogue: this one never opens.
share=$work/share
mkdir -p "$share/locale/de/LC_MESSAGES"
printf 'not read' >"$share/locale/de/LC_MESSAGES/gnome-shell.mo"
log=$work/app.log

xsession_start
xsession_app "$work/home" "$log" "$work/app.out" "$app" LANGUAGE=de LANG=de_DE.UTF-8 \
  XDG_DATA_DIRS="$share:/usr/share" LD_PRELOAD="$stall" VELMORA_STALL_OPEN=/de/LC_MESSAGES/gnome-shell.mo \
  PERCHKIT_TEST_HOVER=1
pid=$XSESSION_APP_PID
wait_for_log "$log" "overlay: notch shown" 30 || fail "the notch never showed"
# The scripted hover ends with a quit of the app's own, seven seconds in.
wait_for_log "$log" "test: done" 30 || fail "the scripted run never finished"
asked=$(now_ms)
for i in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; scope_nap 0.05; done
ended=$(now_ms)
check "the app ended within its quit deadline though a worker was stuck" bash -c "! kill -0 $pid 2>/dev/null"
rc=0
wait "$pid" || rc=$?
echo "figure: ended $((ended - asked)) ms after the quit, status $rc"
check "every store was saved before it ended" grep -qF "quit: every store saved" "$log"
check "it ended as a saved quit (status 0)" test "$rc" = 0
# The worker was stuck indeed: the deadline, not the worker, ended the process.
check "the deadline ended it" grep -qF "velmora: saved, but still ending" "$work/app.out"
