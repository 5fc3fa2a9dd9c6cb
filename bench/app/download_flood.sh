#!/usr/bin/env bash
# A flood of downloads as the app lives it: files (20,000 by default) written into the watched
# Downloads folder within 2 s. A ping probe asks the app's interface thread to answer every 10 ms
# meanwhile (its longest answer is the longest stall); the app's CPU is counted until every file
# is reported and in the seconds after (15 by default).
# Each answer over 100 ms is listed with the time of day its ping was sent, to be put beside the
# app's debug log (VELMORA_FLOOD_KEEP=<file> keeps a copy of it).
# Usage: bench/app/download_flood.sh [files] [after seconds]
#   (VELMORA_BIN overrides the app, VELMORA_PING_PROBE the probe)
set -euo pipefail
files=${1:-20000}
after=${2:-15}
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
bench_count files "$files"
bench_count "after seconds" "$after"
probe=${VELMORA_PING_PROBE:-$(dirname "$bench_app")/velmora-ping-probe}
[[ -x "$probe" ]] || probe=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/build/bench/app/velmora-ping-probe
[[ -x "$probe" ]] || { echo "no ping probe (set VELMORA_PING_PROBE)" >&2; exit 1; }

downloads=$HOME/Downloads
mkdir -p "$XDG_CONFIG_HOME" "$downloads"
echo 'XDG_DOWNLOAD_DIR="$HOME/Downloads"' >"$XDG_CONFIG_HOME/user-dirs.dirs"
xsession_start
xdotool mousemove 50 850
log=$bench_work/debug.log
PERCHKIT_DEBUG_LOG=$log "$bench_app" >/dev/null 2>&1 &
pid=$!
xsession_track $pid
wait_for_log "$log" "overlay: notch shown" 30
wait_for_log "$log" "downloads: watching" 30
window=$(xdotool search --onlyvisible --pid "$pid" | head -n1)
[[ -n "$window" ]] || { echo "no window of the app" >&2; exit 1; }
sleep 2 # start-up work settles

# Files reported so far: one a line, or a batch's count.
reported() {
  awk '/downloads: finished [0-9]+ files, the last /{ for (i = 1; i <= NF; i++) if ($i == "finished") { n += $(i + 1); break }; next }
       /downloads: finished /{ n++ } END { print n + 0 }' "$log"
}

"$probe" "$window" 600 10 >"$bench_work/ping" 2>"$bench_work/slow" &
probe_pid=$!
# Answering pings costs the app some CPU of its own: measured first, with nothing else going on.
read -r idle0 _ <<<"$(process_sample "$pid")"
sleep 5
read -r ticks0 _ <<<"$(process_sample "$pid")"
/usr/bin/python3 - "$downloads" "$files" <<'PY'
import os, sys, time
folder, files = sys.argv[1], int(sys.argv[2])
start = time.monotonic()
for i in range(files):
    with open(os.path.join(folder, "flood-%06d.bin" % i), "wb") as f:
        f.write(b"d")
    delay = start + 2.0 * (i + 1) / files - time.monotonic()
    if delay > 0:
        time.sleep(delay)
PY
start=$(date +%s%N)
until (( $(reported) >= files )); do
  (( $(date +%s%N) - start < 300000000000 )) || { echo "only $(reported) of $files reported" >&2; break; }
  sleep 0.1
done
read -r ticks1 _ <<<"$(process_sample "$pid")"
reported_after_ms=$(( ($(date +%s%N) - start) / 1000000 ))
sleep "$after"
read -r ticks2 _ <<<"$(process_sample "$pid")"
kill -TERM "$probe_pid" 2>/dev/null || true
wait "$probe_pid" 2>/dev/null || true
hz=$(getconf CLK_TCK)
echo "flood of $files files: all reported ${reported_after_ms} ms after the last was written"
awk -v t="$((ticks1 - ticks0))" -v hz="$hz" 'BEGIN{printf "  CPU until then: %.2f s\n", t/hz}'
awk -v t="$((ticks2 - ticks1))" -v i="$((ticks0 - idle0))" -v hz="$hz" -v s="$after" \
  'BEGIN{printf "  CPU in the %d s after: %.2f s (answering pings alone: %.2f s)\n", s, t/hz, i/hz*s/5}'
echo "  interface thread: $(cat "$bench_work/ping")"
sed 's/^/    /' "$bench_work/slow"
[[ -z "${VELMORA_FLOOD_KEEP:-}" ]] || cp "$log" "$VELMORA_FLOOD_KEEP"
