#!/usr/bin/env bash
# A launch while the app runs on the same display: process start to exit, the running copy's
# panel opened (on a private session bus), and the same without a bus, where the lock decides.
# Usage: bench/app/second_launch.sh [runs]   (VELMORA_BIN overrides the binary)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/session.sh" --on-bus "$@"
runs=${1:-10}
bench_count runs "$runs"
xsession_start

# times <label> <env arguments...>: starts a running copy with them, then times runs launches.
times() {
  local label=$1; shift
  local log=$bench_work/$label.log results=() run start end
  PERCHKIT_DEBUG_LOG=$log env "$@" "$bench_app" >/dev/null 2>&1 &
  local pid=$!
  xsession_track $pid
  wait_for_log "$log" "overlay: notch shown" 60
  # Past the start-up work, as a launch from the menu would find the app.
  sleep 3
  for run in $(seq "$runs"); do
    start=$(date +%s%N)
    env "$@" "$bench_app" 2>/dev/null || true
    end=$(date +%s%N)
    results+=($(( (end - start) / 1000000 )))
  done
  kill $pid
  wait $pid 2>/dev/null || true
  local sorted=($(printf '%s\n' "${results[@]}" | sort -n))
  echo "$label: median ${sorted[$(( ${#sorted[@]} / 2 ))]} ms, min ${sorted[0]} ms, max ${sorted[-1]} ms over $runs launches"
}

times "on the bus"
times "no bus" DBUS_SESSION_BUS_ADDRESS=unix:path=$bench_work/no-bus
