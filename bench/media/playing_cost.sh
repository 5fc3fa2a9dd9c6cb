#!/usr/bin/env bash
# Cost of the collapsed notch while a media player plays: the app's CPU ticks and wake-ups
# (voluntary context switches, all threads) over a window (60 s by default), with mpv playing a
# track with a cover on a private session bus, the media activity's bars moving beside the notch.
# Usage: bench/media/playing_cost.sh [seconds]   (VELMORA_BIN overrides the binary)
set -euo pipefail
if [[ -z "${VELMORA_BENCH_IN_BUS:-}" ]]; then
  VELMORA_BENCH_IN_BUS=1 exec dbus-run-session -- bash "${BASH_SOURCE[0]}" "$@"
fi
seconds=${1:-60}
source "$(dirname "${BASH_SOURCE[0]}")/../app/session.sh"

music=$bench_work/music
mkdir -p "$music"
/usr/bin/python3 - "$music/track.wav" <<'PY'
import struct, sys
rate, seconds = 8000, 600
info = b"INFO"
for tag, text in ((b"INAM", b"Bench Track"), (b"IART", b"Bench Artist")):
    text += b"\0" * (2 - len(text) % 2)
    info += tag + struct.pack("<I", len(text)) + text
samples = b"\x80" * (rate * seconds)
body = b"WAVE" + b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, rate, rate, 1, 8)
body += b"LIST" + struct.pack("<I", len(info)) + info + b"data" + struct.pack("<I", len(samples)) + samples
open(sys.argv[1], "wb").write(b"RIFF" + struct.pack("<I", len(body)) + body)
PY
convert -size 600x600 gradient:orange-purple "$music/cover.png"

xsession_start
xdotool mousemove 50 850
mpv --no-config --script=/usr/lib/mpv-mpris/mpris.so --no-video --ao=null --no-terminal "$music/track.wav" \
  >/dev/null 2>&1 &
xsession_track $!
"$bench_app" >/dev/null 2>&1 &
pid=$!
xsession_track $pid
sleep 5 # the player appears, the cover loads, the activity shows

snapshot() {
  local t
  for t in /proc/$pid/task/*; do
    local tid=${t##*/} stat vol
    stat=$(cat "$t/stat")
    stat=${stat##*) }
    read -r -a f <<<"$stat"
    vol=$(awk '/^voluntary_ctxt_switches/{print $2}' "$t/status")
    echo "$tid ${f[11]} ${f[12]} $vol $(cat "$t/comm")"
  done
}
before=$(snapshot)
sleep "$seconds"
after=$(snapshot)

hz=$(getconf CLK_TCK)
echo "Collapsed, a player playing (media activity with moving bars), ${seconds} s:"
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
awk -v t="$total_ticks" -v w="$total_wake" -v s="$seconds" -v hz="$hz" \
  'BEGIN{printf "  CPU: %.2f %% of one core; wake-ups: %.0f per minute\n", 100*t/hz/s, w*60/s}'
