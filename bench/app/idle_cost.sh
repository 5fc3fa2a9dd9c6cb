#!/usr/bin/env bash
# Idle cost of the collapsed notch with no live activity: CPU ticks and voluntary context
# switches of every thread over a window (60 s by default), then resident and private memory.
# Usage: bench/app/idle_cost.sh [seconds]   (VELMORA_BIN overrides the binary)
set -euo pipefail
seconds=${1:-60}
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
xsession_start
# Park the pointer away from the notch; nothing moves from here on.
xdotool mousemove 50 850
"$bench_app" >/dev/null 2>&1 &
pid=$!
xsession_track $pid
sleep 4 # start-up work settles

snapshot() {
  local t
  for t in /proc/$pid/task/*; do
    local tid=${t##*/} name stat utime stime vol
    name=$(cat "$t/comm")
    stat=$(cat "$t/stat")
    stat=${stat##*) }
    read -r -a f <<<"$stat"
    utime=${f[11]}
    stime=${f[12]}
    vol=$(awk '/^voluntary_ctxt_switches/{print $2}' "$t/status")
    echo "$tid $utime $stime $vol $name"
  done
}
before=$(snapshot)
sleep "$seconds"
after=$(snapshot)

echo "Idle, collapsed, no live activity, ${seconds} s (clock ticks are 1/$(getconf CLK_TCK) s):"
printf '  %-28s %8s %8s\n' thread ticks wakeups
total_ticks=0
total_wake=0
while read -r tid u s v name; do
  b=$(awk -v t="$tid" '$1==t' <<<"$before")
  [[ -n "$b" ]] || b="$tid 0 0 0"
  read -r _ bu bs bv _ <<<"$b"
  ticks=$(( u + s - bu - bs ))
  wake=$(( v - bv ))
  total_ticks=$((total_ticks + ticks))
  total_wake=$((total_wake + wake))
  printf '  %-28s %8d %8d\n' "$name ($tid)" "$ticks" "$wake"
done <<<"$after"
printf '  %-28s %8d %8d\n' total "$total_ticks" "$total_wake"
awk '/^VmRSS/{printf "  RSS: %d KiB\n", $2}' /proc/$pid/status
awk '/^Private_(Clean|Dirty)/{p+=$2} /^Pss:/{pss=$2} END{printf "  private memory: %d KiB (PSS %d KiB)\n", p, pss}' /proc/$pid/smaps_rollup
