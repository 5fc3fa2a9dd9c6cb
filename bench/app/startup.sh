#!/usr/bin/env bash
# Process start to the notch window mapped, over several launches.
# Usage: bench/app/startup.sh [runs]   (VELMORA_BIN overrides the binary)
set -euo pipefail
runs=${1:-5}
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
xsession_start
results=()
for run in $(seq "$runs"); do
  log=$bench_work/debug-$run.log
  export PERCHKIT_DEBUG_LOG=$log
  start=$(now_ms)
  "$bench_app" >/dev/null 2>&1 &
  pid=$!
  # Mapped means the X server shows the drop zone window as viewable.
  for i in $(seq 400); do
    xwininfo -name 'Velmora drop zone' 2>/dev/null | grep -q IsViewable && break
    sleep 0.005
  done
  mapped=$(now_ms)
  shown=$(log_ms "$log" "overlay: notch shown")
  echo "run $run: start to windows shown $((shown - start)) ms, to mapped (seen by xwininfo) $((mapped - start)) ms"
  results+=($((mapped - start)))
  kill $pid
  wait $pid 2>/dev/null || true
done
sorted=($(printf '%s\n' "${results[@]}" | sort -n))
echo "median start to mapped: ${sorted[$(( ${#sorted[@]} / 2 ))]} ms"
