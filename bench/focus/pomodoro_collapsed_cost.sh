#!/usr/bin/env bash
# Cost of a running Pomodoro with the panel closed, measured on the app itself with its views and
# animations on: the collapsed notch shows the pulsing glyph, the countdown and its ring. Prints
# CPU ticks and wake-ups of every thread over a window (60 s by default) and the CPU time per
# minute from the process's own counters. The window opens <settle> seconds after launch (30 by
# default), after the one-off start-up work such as the first update check.
# Usage: bench/focus/pomodoro_collapsed_cost.sh [seconds] [settle]   (VELMORA_BIN overrides the binary)
set -euo pipefail
seconds=${1:-60}
settle=${2:-30}
source "$(dirname "${BASH_SOURCE[0]}")/../app/session.sh"
xsession_start
xdotool mousemove 50 850
# A 10-minute work block starts a second after launch; the notch widens and pulses.
PERCHKIT_POMODORO_TEST=600 "$bench_app" >/dev/null 2>&1 &
pid=$!
xsession_track $pid
sleep "$settle" # start-up settles, the block runs, the widening animation ends

cpu_ms() { awk -v hz="$(getconf CLK_TCK)" '{sub(/.*\) /, ""); split($0, f, " "); printf "%d", (f[12] + f[13]) * 1000 / hz}' /proc/$1/stat; }
# schedstat's first field is the exact time on the CPU in ns, summed over the threads.
cpu_ns() { local t s=0; for t in /proc/$1/task/*; do read -r n _ <"$t/schedstat"; s=$((s + n)); done; echo $s; }

before=$(thread_costs $pid)
ns0=$(cpu_ns $pid)
sleep "$seconds"
ns1=$(cpu_ns $pid)
after=$(thread_costs $pid)

echo "Collapsed, a Pomodoro running (pulsing glyph, countdown, ring), ${seconds} s:"
report_costs "$before" "$after" "$seconds"
awk -v a="$ns0" -v b="$ns1" -v s="$seconds" \
  'BEGIN{printf "  CPU time (scheduler, live threads): %.1f ms per minute\n", (b-a)/1e6*60/s}'
