#!/usr/bin/env bash
# The game's cost as a user runs it, under Xvfb (the CPU raster):
#  1. the frame bench: the game view at the panel's size with the autopilot playing;
#  2. the app itself opened on the game with the autopilot playing: CPU and wake-ups of every
#     thread while a run plays, then after Escape has closed the panel (the run pauses):
#     no frames and no wake-ups may remain.
# Usage: bench/game/game_bench.sh [seconds]   (VELMORA_BIN and GAME_FRAMES_BENCH override the binaries)
set -euo pipefail
seconds=${1:-20}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../app/session.sh"
frames_bench=${GAME_FRAMES_BENCH:-$here/../../build/bench/game/game_frames_bench}
xsession_start

"$frames_bench" "$seconds"

xdotool mousemove 700 600
PERCHKIT_START_EXPANDED=1 PERCHKIT_START_TAB=game PERCHKIT_PIN_EXPANDED=1 PERCHKIT_TEST_GAME=1 \
  PERCHKIT_DEBUG_LOG="$bench_work/debug.log" "$bench_app" >/dev/null 2>&1 &
pid=$!
xsession_track $pid
sleep 4 # opens at 0.6 s; the autopilot starts the run 2 s after the game is first shown

snapshot() {
  local t
  for t in /proc/$pid/task/*; do
    local stat f
    stat=$(cat "$t/stat")
    stat=${stat##*) }
    read -r -a f <<<"$stat"
    echo "${t##*/} $((f[11] + f[12])) $(awk '/^voluntary_ctxt_switches/{print $2}' "$t/status") $(cat "$t/comm")"
  done
}
# Sums ticks and wake-ups per thread between two snapshots.
report() {
  local title=$1 before=$2 after=$3
  echo "$title (${seconds} s, clock ticks are 1/$(getconf CLK_TCK) s):"
  printf '  %-28s %8s %8s\n' thread ticks wakeups
  local tt=0 tw=0 tid ticks vol name b bt bv
  while read -r tid ticks vol name; do
    b=$(awk -v t="$tid" '$1==t' <<<"$before")
    [[ -n "$b" ]] || b="$tid 0 0"
    read -r _ bt bv _ <<<"$b"
    tt=$((tt + ticks - bt))
    tw=$((tw + vol - bv))
    printf '  %-28s %8d %8d\n' "$name ($tid)" "$((ticks - bt))" "$((vol - bv))"
  done <<<"$after"
  printf '  %-28s %8d %8d  (%.1f%% of a core)\n' total "$tt" "$tw" \
    "$(awk -v t="$tt" -v s="$seconds" -v hz="$(getconf CLK_TCK)" 'BEGIN{print 100*t/hz/s}')"
}

a=$(snapshot); sleep "$seconds"; b=$(snapshot)
report "app, panel open on the game, a run playing" "$a" "$b"
grep -q "zindle run" "$bench_work/debug.log" && grep "zindle run" "$bench_work/debug.log" | tail -3

xdotool key Escape
sleep 1
grep -qF "overlay: collapse (esc)" "$bench_work/debug.log" || echo "warning: the panel did not close"
a=$(snapshot); sleep "$seconds"; b=$(snapshot)
report "app, panel closed, the run paused" "$a" "$b"
