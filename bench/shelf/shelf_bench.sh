#!/bin/bash
# Usage: bench/shelf/shelf_bench.sh <build dir>. Times one scan of a Downloads folder with 5,000
# files, the idle cost of watching it, the longest GUI stall while 20,000 files arrive in 2 s, and
# converting a 6000 × 4000 JPEG to each format (each in its own process, so its peak memory is its
# own).
set -eu
bench="$1/bench/shelf/velmora-shelf-bench"
root=$(mktemp -d /var/tmp/velmora-shelfbench.XXXXXX)
trap 'rm -rf "$root"' EXIT
"$bench" scan "$root/Downloads" 5000
"$bench" idle "$root/Downloads" 10
"$bench" flood "$root/Flood" 20000
"$bench" make-jpeg "$root/photo.jpg"
for raw in png jpg halfSize max1920 compress; do
    "$bench" convert "$raw" "$root/photo.jpg"
done
