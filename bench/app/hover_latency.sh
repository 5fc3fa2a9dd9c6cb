#!/usr/bin/env bash
# Hover to the first frame at the open size: the pointer enters the notch, the hover delay
# (0.2 s) runs, the panel opens and the shell springs to its full size. Prints each run's
# latency and the frame times of the open and the close animations (from the app's debug log).
# Usage: bench/app/hover_latency.sh [runs]   (VELMORA_BIN overrides the binary)
set -euo pipefail
runs=${1:-5}
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
xsession_start
log=$bench_work/debug.log
export PERCHKIT_DEBUG_LOG=$log
xdotool mousemove 50 850
"$bench_app" >/dev/null 2>&1 &
xsession_track $!
wait_for_log "$log" "overlay: notch shown"
sleep 1
for run in $(seq "$runs"); do
  lines_before=$(wc -l <"$log")
  reached_before=$(grep -c "frames: open size reached" "$log" || true)
  xdotool mousemove 720 16
  for i in $(seq 100); do
    (( $(grep -c "frames: open size reached" "$log" || true) > reached_before )) && break
    sleep 0.05
  done
  sleep 0.3
  tail -n +"$((lines_before + 1))" "$log" >"$log.run"
  entered=$(log_ms "$log.run" "frames: pointer entered")
  started=$(log_ms "$log.run" "frames: open started")
  reached=$(log_ms "$log.run" "frames: open size reached")
  frames=$(frame_stamps "$log.run" "frames: open started" "frames: open size reached")
  intervals=$(awk 'NR>1{printf "%d ", $1-p} {p=$1}' <<<"$frames")
  count=$(wc -l <<<"$frames")
  echo "run $run: pointer to open $((started - entered)) ms, pointer to full size $((reached - entered)) ms," \
       "open animation $((reached - started)) ms in $count frames"
  echo "  frame intervals (ms): $intervals"
  lines_before=$(wc -l <"$log")
  settled_before=$(grep -c "frames: close settled" "$log" || true)
  xdotool mousemove 50 850
  # Start each run from the same state: waits for the close and its animation.
  for i in $(seq 100); do
    (( $(grep -c "frames: close settled" "$log" || true) > settled_before )) && break
    sleep 0.05
  done
  tail -n +"$((lines_before + 1))" "$log" >"$log.run"
  closing=$(log_ms "$log.run" "frames: close started")
  settled=$(log_ms "$log.run" "frames: close settled")
  frames=$(frame_stamps "$log.run" "frames: close started" "frames: close settled")
  intervals=$(awk 'NR>1{printf "%d ", $1-p} {p=$1}' <<<"$frames")
  count=$(wc -l <<<"$frames")
  echo "  close animation $((settled - closing)) ms in $count frames"
  echo "  frame intervals (ms): $intervals"
  sleep 0.5
done
