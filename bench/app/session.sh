# Sourced by the shell benchmarks: a private X session and the app in it, with its own home.
# Sourced as `source session.sh --on-bus "$@"`, the benchmark first runs again, with its own
# arguments, inside a private session bus (the players it starts and the app meet there).
if [[ "${1:-}" == --on-bus ]]; then
  shift
  [[ -n "${VELMORA_BENCH_IN_BUS:-}" ]] || VELMORA_BENCH_IN_BUS=1 exec bash "$(dirname "${BASH_SOURCE[0]}")/../../scripts/e2e/private-bus.sh" -- bash "${BASH_SOURCE[1]}" "$@"
fi
source "$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/scripts/e2e/xsession.sh"
bench_app=${VELMORA_BIN:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/build/bin/velmora}
bench_work=$(mktemp -d)
trap 'xsession_stop; rm -rf "$bench_work"' EXIT
xsession_home "$bench_work/home"
[[ -x "$bench_app" ]] || { echo "no app at $bench_app (set VELMORA_BIN)" >&2; exit 1; }

# bench_count <name> <value>: stops the benchmark unless value is a whole number of at least 1
# (a window of no seconds or a word where a number belongs would print meaningless figures).
bench_count() {
  [[ "$2" =~ ^[1-9][0-9]*$ ]] || { echo "$1 must be a whole number of at least 1, not '$2'" >&2; exit 2; }
}

# thread_costs <pid>: one line per thread, "tid utime stime voluntary-switches name".
thread_costs() {
  local t
  for t in /proc/$1/task/*; do
    local tid=${t##*/} stat vol
    # A thread may end between the listing and the read (pool threads expire).
    stat=$(cat "$t/stat" 2>/dev/null) || continue
    stat=${stat##*) }
    read -r -a f <<<"$stat"
    vol=$(awk '/^voluntary_ctxt_switches/{print $2}' "$t/status" 2>/dev/null) || continue
    echo "$tid ${f[11]} ${f[12]} $vol $(cat "$t/comm")"
  done
}

# report_costs <before> <after> <seconds>: CPU ticks and wake-ups per thread between two
# thread_costs snapshots, their totals, and the share of one core and wake-ups per minute.
report_costs() {
  local before=$1 after=$2 seconds=$3 total_ticks=0 total_wake=0
  printf '  %-28s %8s %8s\n' thread ticks wakeups
  while read -r tid u s v name; do
    local b
    b=$(awk -v t="$tid" '$1==t' <<<"$before")
    [[ -n "$b" ]] || b="$tid 0 0 0"
    read -r _ bu bs bv _ <<<"$b"
    local ticks=$(( u + s - bu - bs )) wake=$(( v - bv ))
    total_ticks=$((total_ticks + ticks))
    total_wake=$((total_wake + wake))
    printf '  %-28s %8d %8d\n' "$name ($tid)" "$ticks" "$wake"
  done <<<"$after"
  printf '  %-28s %8d %8d\n' total "$total_ticks" "$total_wake"
  awk -v t="$total_ticks" -v w="$total_wake" -v s="$seconds" -v hz="$(getconf CLK_TCK)" \
    'BEGIN{printf "  CPU: %.2f %% of one core; wake-ups: %.0f per minute\n", 100*t/hz/s, w*60/s}'
}

# process_sample <pid>: "ticks wakeups" summed over every thread of the process.
process_sample() {
  local t ticks=0 wake=0 stat
  for t in /proc/$1/task/*; do
    stat=$(cat "$t/stat" 2>/dev/null) || continue
    stat=${stat##*) }
    read -r -a f <<<"$stat"
    ticks=$((ticks + f[11] + f[12]))
    wake=$((wake + $(awk '/^voluntary_ctxt_switches/{print $2}' "$t/status" 2>/dev/null || echo 0)))
  done
  echo "$ticks $wake"
}

# measure_window <pid> <seconds> <label>: one line of CPU share and wake-ups over the window.
measure_window() {
  local t0 w0 t1 w1
  read -r t0 w0 <<<"$(process_sample "$1")"
  sleep "$2"
  read -r t1 w1 <<<"$(process_sample "$1")"
  awk -v l="$3" -v t="$((t1 - t0))" -v w="$((w1 - w0))" -v s="$2" -v hz="$(getconf CLK_TCK)" \
    'BEGIN{printf "  %-34s CPU %.3f %% of a core, %.0f wake-ups per minute (%d ticks, %d wake-ups in %d s)\n", l, 100*t/hz/s, w*60/s, t, w, s}'
}

# bench_track <file>: a silent ten-minute WAV titled "Bench Track" by "Bench Artist", for a
# player to play on the benchmark's bus.
bench_track() {
  /usr/bin/python3 - "$1" <<'PY'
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
}

# bench_music: a folder holding the bench track as track.wav; its path in bench_music.
bench_music() {
  bench_music=$bench_work/music
  mkdir -p "$bench_music"
  bench_track "$bench_music/track.wav"
}

# bench_player [mpv options...]: mpv playing the bench track, seen by the app on the session
# bus as an MPRIS player; tracked, so it ends with the session.
bench_player() {
  mpv --no-config --script=/usr/lib/mpv-mpris/mpris.so --no-video --ao=null --no-terminal "$@" \
    "$bench_music/track.wav" >/dev/null 2>&1 &
  xsession_track $!
}
