#!/usr/bin/env bash
# The agent-log scan against its floor, cat of the same files, in the same run (warm cache).
#
#   bench/agents/scan_floor.sh <home> [--now ISO] [--runs N] [--threads "1 4 8"] [--scan BIN]...
#
# <home> holds .claude, .codex and .gemini as a user's home does (bench/agents/make_heavy_corpus.py
# writes one shaped like a heavy user's). Each run times, in turn: cat of exactly the files the
# scan reads, a plain read of them (one buffer, no per-file cost: the floor cat would be on a
# machine where its per-file set-up is free), and velmora-agent-scan at each thread count (0 =
# the app's own choice), for each --scan binary given (default: the one built beside this
# script's build). Printed per run: wall and CPU seconds, the scan's own time, peak RSS, and the
# ratios to cat and to the plain read; then the median of each over the runs.
set -euo pipefail

home=${1:?usage: $0 <home> [--now ISO] [--runs N] [--threads LIST] [--scan BIN]...}
shift
now=$(date -u +%Y-%m-%dT%H:%M:%SZ)
runs=3
threads="1 4 8 0"
scans=()
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${VELMORA_BUILD_DIR:-$here/../../build}
while (($#)); do
  case $1 in
    --now) now=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --threads) threads=$2; shift 2 ;;
    --scan) scans+=("$2"); shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
((${#scans[@]})) || scans=("$build/tools/velmora-agent-scan/velmora-agent-scan")
floor=$build/bench/agents/agents_read_floor
[[ -x $floor ]] || { echo "build agents_read_floor first (ninja -C $build agents_read_floor)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The files the scan reads, by the reader's own rules: modified within 30 days of --now.
cutoff=$(date -u -d "$now - 30 days" '+%Y-%m-%d %H:%M:%S +0000')
{
  find "$home/.claude/projects" -mindepth 2 -maxdepth 2 -name '*.jsonl' -not -name '.*' \
    -not -path "$home/.claude/projects/.*" -newermt "$cutoff" -xtype f
  sessions=$home/.codex/sessions
  find "$sessions" -name '*.jsonl' -not -path "$sessions/.*" -not -path "$sessions/*/.*" -newermt "$cutoff" -xtype f
  for tmp in "$home/.gemini/tmp" "$home/.cache/.gemini/tmp"; do
    for chats in "$tmp"/*/chats; do
      find "$chats" \( -name '*.json' -o -name '*.jsonl' \) -not -name '*.tmp-*' -not -name '*.unreadable-*' \
        -not -path "$chats/.*" -not -path "$chats/*/.*" -newermt "$cutoff" -xtype f
    done
  done
} 2>/dev/null | sort -u >"$work/files"
tr '\n' '\0' <"$work/files" >"$work/files0"
count=$(wc -l <"$work/files")
bytes=$(xargs -0 cat <"$work/files0" | wc -c)
printf '%s: %d files, %.0f MB read by the scan; now = %s\n' "$home" "$count" "$(bc -l <<<"$bytes / 1048576")" "$now"
xargs -0 cat <"$work/files0" >/dev/null # a warm page cache

# A binary by its folder and name.
label() { echo "$(basename "$(dirname "$1")")/$(basename "$1")"; }

# timed <label> <command...>: wall, user+system CPU and peak RSS of the command and its children.
timed() {
  local label=$1
  shift
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >"$work/out" 2>/dev/null
  read -r wall user sys rss <"$work/time"
  echo "$label $wall $(bc -l <<<"$user + $sys") $rss" >>"$work/results"
}

for ((run = 1; run <= runs; run++)); do
  : >"$work/results"
  timed cat sh -c 'xargs -0 cat <"$0" >/dev/null' "$work/files0"
  timed read "$floor" 1 <"$work/files"
  for scan in "${scans[@]}"; do
    for t in $threads; do
      timed "scan$t" "$scan" "$home" --now "$now" --threads "$t" --compact
      files=$(grep -o '"files":[0-9]*' "$work/out" | cut -d: -f2)
      ((files == count)) || echo "  (the scan found $files files, the listing $count)" >&2
      scanms=$(grep -o '"scanMs":[0-9.]*' "$work/out" | cut -d: -f2)
      echo "$scan $t $(awk '{print $2, $3, $4}' <(tail -1 "$work/results")) $scanms" >>"$work/scans-$run"
    done
  done
  read -r _ catWall catCpu _ < <(grep '^cat ' "$work/results")
  read -r _ readWall readCpu _ < <(grep '^read ' "$work/results")
  printf '\nrun %d: cat %.3f s wall, %.3f s CPU; plain read %.3f s wall, %.3f s CPU\n' \
    "$run" "$catWall" "$catCpu" "$readWall" "$readCpu"
  printf '  %-40s %7s %6s %7s %6s %7s %7s %8s %8s\n' binary threads wall "/cat" CPU "/cat" "/read" "scan s" "peak MB"
  while read -r scan t wall cpu rss scanms; do
    printf '  %-40s %7s %6.3f %6.2fx %6.3f %6.2fx %6.2fx %8.3f %8.1f\n' "$(label "$scan")" "$t" "$wall" \
      "$(bc -l <<<"$wall / $catWall")" "$cpu" "$(bc -l <<<"$cpu / $catCpu")" "$(bc -l <<<"$wall / $readWall")" \
      "$(bc -l <<<"$scanms / 1000")" "$(bc -l <<<"$rss / 1024")"
    echo "$scan $t $(bc -l <<<"$wall / $catWall") $(bc -l <<<"$cpu / $catCpu") $(bc -l <<<"$wall / $readWall") $wall $(bc -l <<<"$scanms / 1000") $(bc -l <<<"$rss / 1024")" >>"$work/ratios"
  done <"$work/scans-$run"
done

median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
printf '\nmedians over %d runs\n' "$runs"
printf '  %-40s %7s %8s %8s %8s %8s %8s %8s\n' binary threads "wall/cat" "CPU/cat" "wall/rd" "wall s" "scan s" "peak MB"
for scan in "${scans[@]}"; do
  for t in $threads; do
    rows=$(awk -v s="$scan" -v t="$t" '$1 == s && $2 == t' "$work/ratios")
    printf '  %-40s %7s' "$(label "$scan")" "$t"
    for col in 3 4 5 6 7 8; do
      printf ' %8.3f' "$(awk -v c=$col '{print $c}' <<<"$rows" | median)"
    done
    echo
  done
done
