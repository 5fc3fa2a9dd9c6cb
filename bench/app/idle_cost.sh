#!/usr/bin/env bash
# Idle cost of the collapsed notch with no live activity: CPU ticks and voluntary context
# switches of every thread over a window (60 s by default), then resident and private memory.
# The window opens <settle> seconds after launch (30 by default), once the first loads are done.
# Usage: bench/app/idle_cost.sh [seconds] [settle]   (VELMORA_BIN overrides the binary)
set -euo pipefail
seconds=${1:-60}
settle=${2:-30}
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
xsession_start
# Park the pointer away from the notch; nothing moves from here on.
xdotool mousemove 50 850
"$bench_app" >/dev/null 2>&1 &
pid=$!
xsession_track $pid
sleep "$settle" # start-up work settles

before=$(thread_costs $pid)
sleep "$seconds"
after=$(thread_costs $pid)

echo "Idle, collapsed, no live activity, ${seconds} s (clock ticks are 1/$(getconf CLK_TCK) s):"
report_costs "$before" "$after" "$seconds"
awk '/^VmRSS/{printf "  RSS: %d KiB\n", $2}' /proc/$pid/status
awk '/^Private_(Clean|Dirty)/{p+=$2} /^Pss:/{pss=$2} END{printf "  private memory: %d KiB (PSS %d KiB)\n", p, pss}' /proc/$pid/smaps_rollup
