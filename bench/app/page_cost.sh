#!/usr/bin/env bash
# What a tool's page costs while it stays open and nothing happens on it, against the floor of
# the same run: the app idle with the panel closed and no live activity. Each page runs in a
# fresh app pinned open on it, views and animations on, in a fresh home (empty stores, text fields
# empty with their placeholders showing); after <settle> seconds the window opens and lasts
# <seconds>. With --samples every page shows sample data instead (PERCHKIT_DEMO=1), which keeps a
# Pomodoro and music running, so some pages then have something happening. Prints, per page,
# CPU time per minute from the process's own counters (clock ticks, exited threads included),
# from the scheduler (ns, live threads), context switches per minute (all live threads,
# voluntary and not), and the ratio to the floor. A text field's blinking caret has its own
# floor: a bare Qt window with one focused line edit.
# Dev Servers always runs on live data (sample data never scans): a small HTTP server listens so
# that the page lists something, and the scan reads the machine's real process table.
# Usage: bench/app/page_cost.sh [--samples] [seconds] [settle] [page ...|all]   (60 s, 30 s; pages
#        by their tool names, by default stats devServers notes tasks reminders calc support;
#        VELMORA_BIN overrides the app, VELMORA_BARE_BIN the bare program)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/session.sh" --on-bus "$@"
samples=()
if [[ "${1:-}" == --samples ]]; then
  samples=(PERCHKIT_DEMO=1)
  shift
fi
seconds=${1:-60}
settle=${2:-30}
bench_count seconds "$seconds"
bench_count settle "$settle"
shift $(($# < 2 ? $# : 2))
pages=("$@")
[[ ${#pages[@]} -gt 0 ]] || pages=(stats devServers notes tasks reminders calc support)
if [[ "${pages[0]}" == all ]]; then
  pages=(dashboard today tasks reminders notes focus aiUsage devServers menuBar calc music shelf screenTime stats
    mirror game support)
fi

xsession_start
xdotool mousemove 50 850
hz=$(getconf CLK_TCK)
bare=${VELMORA_BARE_BIN:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/build/bench/app/bare_qt_window}

# One line per live thread, "tid ns switches" (CPU time in ns from the scheduler, context
# switches voluntary and not), then "ticks <n>": the whole process's CPU clock ticks, threads
# that have ended included.
sample() {
  local t stat
  for t in /proc/$1/task/*; do
    # A pool thread may end between the listing and the read.
    read -r n _ 2>/dev/null <"$t/schedstat" || continue
    awk -v tid="${t##*/}" -v ns="$n" '/^voluntary_ctxt_switches/{v=$2} /^nonvoluntary_ctxt_switches/{w=$2}
      END{print tid, ns, v+w}' "$t/status" 2>/dev/null || continue
  done
  stat=$(cat "/proc/$1/stat")
  stat=${stat##*) }
  read -r -a f <<<"$stat"
  echo "ticks $((f[11] + f[12]))"
}

# "ticks ns switches" between two samples: a thread that started meanwhile counts from nothing;
# one that ended meanwhile is missing from the scheduler figures (not from the ticks).
difference() {
  awk 'NR==FNR{if($1=="ticks") t0=$2; else {ns[$1]=$2; sw[$1]=$3}; next}
       $1=="ticks"{t1=$2; next}
       {dn+=$2-ns[$1]; ds+=$3-sw[$1]}
       END{print t1-t0, dn, ds}' <(echo "$1") <(echo "$2")
}

# measure <label> <command...>: one run of the command (env VAR=value ... program); prints its
# line and leaves its CPU ms per minute (scheduler) in last_ms.
measure() {
  local label=$1 pid before after ticks ns switches
  shift
  "$@" >/dev/null 2>&1 &
  pid=$!
  xsession_track $pid
  sleep "$settle"
  kill -0 $pid 2>/dev/null || { echo "$label ended before the window" >&2; exit 1; }
  before=$(sample $pid)
  sleep "$seconds"
  after=$(sample $pid)
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  read -r ticks ns switches <<<"$(difference "$before" "$after")"
  last_ms=$(awk -v n="$ns" -v s="$seconds" 'BEGIN{printf "%.1f", n/1e6*60/s}')
  local ratio=-
  [[ -z "${floor_ms:-}" ]] || ratio=$(awk -v a="$last_ms" -v b="$floor_ms" 'BEGIN{printf "%.1f", (b > 0 ? a / b : 0)}')
  awk -v l="$label" -v t="$ticks" -v ms="$last_ms" -v w="$switches" -v s="$seconds" -v hz="$hz" -v r="$ratio" \
    'BEGIN{printf "  %-14s %9.0f %9.1f %10.0f %8s\n", l, t*1000/hz*60/s, ms, w*60/s, r}'
}

echo "CPU per minute with one page open and nothing happening on it${samples:+ (sample data)}, ${seconds} s windows after ${settle} s:"
printf '  %-14s %9s %9s %10s %8s\n' page "ticks ms" "sched ms" switches "× floor"
floor_ms=
measure "floor" "$bench_app"
floor_ms=$last_ms
if [[ -x "$bare" ]]; then
  measure "bare Qt" "$bare"
  measure "bare Qt caret" "$bare" --caret
fi
server=
for page in "${pages[@]}"; do
  if [[ "$page" == devServers ]]; then
    if [[ -z "$server" ]]; then
      mkdir -p "$bench_work/site"
      # Below 49152, where a plain interpreter on a port counts as a dev server.
      (cd "$bench_work/site" && exec python3 - >/dev/null 2>&1 <<'PY') &
import http.server, random
for port in random.sample(range(20000, 40000), 100):
    try:
        server = http.server.HTTPServer(("127.0.0.1", port), http.server.SimpleHTTPRequestHandler)
        break
    except OSError:
        pass
server.serve_forever()
PY
      server=$!
      xsession_track $server
    fi
    measure "$page" env PERCHKIT_START_EXPANDED=1 PERCHKIT_PIN_EXPANDED=1 PERCHKIT_START_TAB=$page "$bench_app"
  else
    measure "$page" env "${samples[@]}" PERCHKIT_START_EXPANDED=1 PERCHKIT_PIN_EXPANDED=1 PERCHKIT_START_TAB=$page \
      "$bench_app"
  fi
done
