#!/usr/bin/env bash
# Exec to the collapsed notch's first dark pixel, for the app and for a bare Qt program that shows
# a black label at the same place, on the same X server: medians of warm runs (one after the
# other) and of cold runs (each program's mapped files dropped from the page cache first), and
# the app's ratio to the bare program.
# Usage: bench/startup/first_pixel.sh [warm runs] [cold runs]
#   VELMORA_BIN: the app; VELMORA_OTHER_BIN: a second build measured alongside (before/after)
set -euo pipefail
warm=${1:-21}
cold=${2:-9}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# On a session bus of its own, as a desktop session has one: without it the app would spend
# its start launching a bus.
source "$here/../app/session.sh" --on-bus "$@"
bench_count "warm runs" "$warm"
bench_count "cold runs" "$cold"
build=$(cd "$here/../.." && pwd)/build
watch=$build/bench/startup/velmora-first-pixel
bare=$build/bench/startup/velmora-bare-notch
[[ -x "$watch" && -x "$bare" ]] || { echo "build velmora-first-pixel and velmora-bare-notch first" >&2; exit 1; }
xsession_start
xsetroot -solid white
x=720 y=10

programs=(bare "$bare" app "$bench_app")
[[ -n "${VELMORA_OTHER_BIN:-}" ]] && programs+=(other "$VELMORA_OTHER_BIN")

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

# One warm-up each, which also lists the files each maps for the cold runs.
for ((p = 0; p < ${#programs[@]}; p += 2)); do
  "$watch" $x $y --maps-out "$bench_work/${programs[p]}.maps" -- "${programs[p + 1]}" >/dev/null
done
for kind in warm cold; do
  runs=$warm
  [[ $kind == cold ]] && runs=$cold
  for run in $(seq "$runs"); do
    # Interleaved, so a busy moment of the machine falls on every program alike.
    for ((p = 0; p < ${#programs[@]}; p += 2)); do
      name=${programs[p]}
      extra=()
      [[ $kind == cold ]] && extra=(--evict "$bench_work/$name.maps")
      "$watch" $x $y "${extra[@]}" -- "${programs[p + 1]}" >>"$bench_work/$name.$kind"
    done
  done
  base=$(median <"$bench_work/bare.$kind")
  for ((p = 0; p < ${#programs[@]}; p += 2)); do
    name=${programs[p]}
    m=$(median <"$bench_work/$name.$kind")
    printf '%-5s %-6s median %7.1f ms over %d runs, %.2fx the bare program\n' \
      "$kind" "$name" "$m" "$runs" "$(echo "$m / $base" | bc -l)"
  done
done
