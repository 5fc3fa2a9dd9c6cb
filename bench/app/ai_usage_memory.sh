#!/usr/bin/env bash
# Memory of the app reading a large agent-log corpus: the app starts with the AI usage page
# open on a home holding the corpus, and once its first scan is published the peak (VmHWM)
# and current resident size are read; the same with an empty home gives the base.
# Corpora come from the agents benchmark: build/bench/agents/agents_bench --mb 1024 [--dense] --keep
# Usage: bench/app/ai_usage_memory.sh <corpus folder>...   (VELMORA_BIN overrides the binary)
set -euo pipefail
(($#)) || { echo "usage: $0 <corpus folder>..." >&2; exit 2; }
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
xsession_start
xdotool mousemove 50 850

# measure <home> <label>: start, wait for the first published scan, print the sizes, stop.
measure() {
  local log=$bench_work/debug-$RANDOM.log pid start scanned
  start=$(now_ms)
  PERCHKIT_AI_HOME=$1 PERCHKIT_DEBUG_LOG=$log PERCHKIT_START_EXPANDED=1 PERCHKIT_START_TAB=aiUsage \
    PERCHKIT_PIN_EXPANDED=1 "$bench_app" >/dev/null 2>&1 &
  pid=$!
  xsession_track $pid
  wait_for_log "$log" "aiusage: scan holds" 300 || { echo "$2: no scan published" >&2; kill $pid; return 1; }
  scanned=$(log_ms "$log" "aiusage: scan holds")
  sleep 2 # the page repaints with the figures
  printf '%-34s first scan published after %6d ms; peak RSS %4d MiB, RSS now %4d MiB (%s)\n' "$2" \
    $((scanned - start)) $(($(awk '/^VmHWM/{print $2}' /proc/$pid/status) / 1024)) \
    $(($(awk '/^VmRSS/{print $2}' /proc/$pid/status) / 1024)) "$(grep -F -m1 "aiusage: scan holds" "$log" | cut -c14-)"
  kill $pid
  wait $pid 2>/dev/null || true
}

mkdir -p "$bench_work/empty"
measure "$bench_work/empty" "empty home"
for corpus in "$@"; do
  size=$(du -sm "$corpus" | cut -f1)
  find "$corpus" -type f -print0 | xargs -0 cat >/dev/null # a warm page cache
  t0=$(now_ms)
  find "$corpus" -type f -print0 | xargs -0 cat >/dev/null
  echo "$(basename "$corpus"): $size MB, cat reads it in $(( $(now_ms) - t0 )) ms"
  measure "$corpus" "$(basename "$corpus")"
done
