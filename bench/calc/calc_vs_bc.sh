#!/usr/bin/env bash
# The calculator's cost per typed line against bc's, in the same run: the same lines of
# arithmetic that both read (decimals, + - * /, whole powers, brackets), each program reading all
# of them from a file in one process. The cost per line is the difference between reading 2N and
# N lines (start-up cancels out), from the best CPU time (user and system) of <runs> runs each.
# Also checks that both give the same values (to the calculator's six decimals).
# Usage: bench/calc/calc_vs_bc.sh [N lines] [runs]
#        (VELMORA_CALC overrides build/tools/velmora-calc/velmora-calc)
set -euo pipefail
lines=${1:-20000}
runs=${2:-5}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
calc=${VELMORA_CALC:-$here/../../build/tools/velmora-calc/velmora-calc}
[[ -x "$calc" ]] || { echo "no calculator at $calc (set VELMORA_CALC)" >&2; exit 1; }
command -v bc >/dev/null || { echo "bc is not installed" >&2; exit 1; }
command -v python3 >/dev/null || { echo "python3 is not installed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Lines a person types: a few operands, sometimes bracketed or raised to a small power.
awk -v n="$((2 * lines))" 'BEGIN {
  srand(7)
  for (i = 0; i < n; i++) {
    a = int(rand() * 10000) / 100; b = int(rand() * 900) + 1; c = int(rand() * 50) + 1
    k = i % 4
    if (k == 0) printf "%s*%d+%d\n", a, b, c
    else if (k == 1) printf "(%s+%d)*(%d-%s)\n", a, b, c, a
    else if (k == 2) printf "%s/%d\n", a * 100, b
    else printf "%d^%d-%s\n", c, i % 5 + 1, a
  }
}' >"$work/double"
head -n "$lines" "$work/double" >"$work/single"

# best_cpu <input> <command...>: the least user+system time over the runs, in seconds, read
# from the kernel's accounting of the finished child (GNU time's 10 ms steps hide 1000 lines).
best_cpu() {
  local input=$1
  shift
  python3 - "$input" "$runs" "$@" <<'PY'
import resource, subprocess, sys
source, runs, command = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
best = None
for _ in range(runs):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    with open(source, "rb") as stdin:
        subprocess.run(command, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    spent = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    best = spent if best is None else min(best, spent)
print(f"{best:.6f}")
PY
}

ours1=$(best_cpu "$work/single" "$calc")
ours2=$(best_cpu "$work/double" "$calc")
bc1=$(best_cpu "$work/single" bc -l)
bc2=$(best_cpu "$work/double" bc -l)
echo "Per line, from $lines and $((2 * lines)) lines, best CPU time of $runs runs:"
awk -v o1="$ours1" -v o2="$ours2" -v b1="$bc1" -v b2="$bc2" -v n="$lines" 'BEGIN{
  o = (o2 - o1) / n; b = (b2 - b1) / n
  printf "  velmora-calc %8.2f us per line (start-up %.0f ms)\n", o * 1e6, (o1 - o * n) * 1e3
  printf "  bc -l        %8.2f us per line (start-up %.0f ms)\n", b * 1e6, (b1 - b * n) * 1e3
  printf "  ratio        %8.2f\n", (b > 0 ? o / b : 0)}'
"$calc" <"$work/single" >"$work/ours"
bc -l <"$work/single" >"$work/theirs"
paste "$work/ours" "$work/theirs" | awk -F'\t' '{
  o = $1; gsub(/[ ,]/, "", o); t = $2
  d = o - t; if (d < 0) d = -d
  m = t < 0 ? -t : t; if (m < 1) m = 1
  if (d / m > 1e-6) bad++
} END { printf "  lines whose values differ: %d of %d\n", bad + 0, NR }'
