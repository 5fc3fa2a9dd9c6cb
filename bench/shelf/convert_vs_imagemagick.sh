#!/usr/bin/env bash
# The shelf's image conversions against ImageMagick's convert on the same 6000 × 4000 JPEG, in the
# same run: each conversion in its own process, wall time and peak resident memory (best of
# <runs> for the time, largest for the memory), and the ratios. ImageMagick gets the same output:
# format, size limit and JPEG quality.
# Usage: bench/shelf/convert_vs_imagemagick.sh [runs]   (VELMORA_SHELF_BENCH overrides
#        build/bench/shelf/velmora-shelf-bench)
set -euo pipefail
runs=${1:-3}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
bench=${VELMORA_SHELF_BENCH:-$here/../../build/bench/shelf/velmora-shelf-bench}
[[ -x "$bench" ]] || { echo "no shelf bench at $bench (set VELMORA_SHELF_BENCH)" >&2; exit 1; }
command -v convert >/dev/null || { echo "ImageMagick's convert is not installed" >&2; exit 1; }
work=$(mktemp -d /var/tmp/velmora-convert.XXXXXX)
trap 'rm -rf "$work"' EXIT
"$bench" make-jpeg "$work/photo.jpg"

# measure <command...>: "seconds kilobytes", the best time and the largest peak of the runs.
measure() {
  local best="" peak=0 t m
  for _ in $(seq "$runs"); do
    /usr/bin/time -o "$work/time" -f "%e %M" "$@" >/dev/null 2>&1
    read -r t m <"$work/time"
    best=$(awk -v a="$t" -v b="$best" 'BEGIN{print (b == "" || a < b) ? a : b}')
    ((m > peak)) && peak=$m
  done
  echo "$best $peak"
}

printf '  %-9s %10s %10s %10s %10s %7s %7s\n' conversion "ours s" "IM s" "ours MB" "IM MB" "time×" "mem×"
for raw in png jpg halfSize max1920 compress; do
  case $raw in
    png) im=("$work/out.png") ;;
    jpg) im=(-quality 90 "$work/out.jpg") ;;
    halfSize) im=(-resize 50% -quality 88 "$work/out.jpg") ;;
    max1920) im=(-resize '1920x1920>' -quality 88 "$work/out.jpg") ;;
    compress) im=(-quality 60 "$work/out.jpg") ;;
  esac
  read -r ot om <<<"$(measure "$bench" convert "$raw" "$work/photo.jpg")"
  read -r it imem <<<"$(measure convert "$work/photo.jpg" "${im[@]}")"
  awk -v r="$raw" -v ot="$ot" -v it="$it" -v om="$om" -v im="$imem" 'BEGIN{
    printf "  %-9s %10.2f %10.2f %10.1f %10.1f %7.2f %7.2f\n", r, ot, it, om/1024, im/1024, (it > 0 ? ot / it : 0), (im > 0 ? om / im : 0)}'
done
