#!/usr/bin/env bash
# The app's memory over a simulated day, compressed: agent logs growing (a Claude Code session
# record every half second, new sessions and projects now and then), files arriving in Downloads,
# a media player changing tracks (each with artwork of its own), the pointer moving all the time
# and the panel opening and closing over it. Prints the resident set size every `every` seconds,
# then its growth from the first sample after the first minute (start-up caches filled) to the
# end; a run too short for such a sample gives the growth from the start, start-up included.
# Usage: bench/hardening/day_memory.sh [seconds] [every]   (VELMORA_BIN overrides the binary)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../app/session.sh" --on-bus "$@"
seconds=${1:-600}
every=${2:-30}
bench_count seconds "$seconds"
bench_count every "$every"
xsession_start

ai=$bench_work/ai
downloads=$HOME/Downloads
art=$bench_work/art
mkdir -p "$ai/.claude/projects" "$downloads" "$art"
/usr/bin/python3 "$here/peers.py" player 4 "$art" >"$bench_work/player.out" 2>&1 &
xsession_track $!
wait_for_log "$bench_work/player.out" ready 15

log=$bench_work/debug.log
xdotool mousemove 50 850
PERCHKIT_DEBUG_LOG=$log PERCHKIT_AI_HOME=$ai "$bench_app" >"$bench_work/app.out" 2>&1 &
pid=$!
xsession_track $pid
wait_for_log "$log" "overlay: notch shown" 30

rss() { awk '/^VmRSS/{print $2}' "/proc/$pid/status"; }
record() { # one assistant record of a Claude Code session
  printf '{"parentUuid":"p","isSidechain":false,"type":"assistant","timestamp":"%s","requestId":"req-%d","message":{"id":"msg-%d","model":"claude-sonnet-4-5","role":"assistant","content":[{"type":"text","text":"Done."}],"usage":{"input_tokens":%d,"output_tokens":%d,"cache_read_input_tokens":%d,"cache_creation_input_tokens":0}}}\n' \
    "$(date -u +%Y-%m-%dT%H:%M:%S.%3NZ)" "$1" "$1" $((RANDOM % 4000 + 10)) $((RANDOM % 2000 + 5)) $((RANDOM % 30000))
}

echo "Memory over a simulated day of ${seconds} s (RSS in MiB):"
printf '  %6s %9s %8s %9s %6s %6s\n' 's' 'RSS' 'records' 'downloads' 'tracks' 'opens'
start=$SECONDS
next_sample=0
n=0 downloads_made=0 opens=0 project=0 session=0
first_kib= first_t= settled_kib= settled_t=
while (( SECONDS - start < seconds )); do
  t=$((SECONDS - start))
  if (( t >= next_sample )); then
    kib=$(rss)
    tracks=$(ls "$art" | sed -n 's/art-\([0-9]*\).png/\1/p' | sort -n | tail -n1)
    printf '  %6d %9.1f %8d %9d %6d %6d\n' "$t" "$(bc -l <<<"$kib/1024")" "$n" "$downloads_made" "${tracks:-0}" "$opens"
    [[ -z "$first_kib" ]] && first_kib=$kib first_t=$t
    [[ -z "$settled_kib" && $t -ge 60 ]] && settled_kib=$kib settled_t=$t
    next_sample=$((next_sample + every))
  fi
  n=$((n + 1))
  (( n % 400 == 0 )) && session=$((session + 1))
  (( n % 2000 == 0 )) && project=$((project + 1))
  mkdir -p "$ai/.claude/projects/-home-bench-project-$project"
  record "$n" >>"$ai/.claude/projects/-home-bench-project-$project/session-$session.jsonl"
  xdotool mousemove $((RANDOM % 1440)) $((120 + RANDOM % 780))
  if (( n % 6 == 0 )); then
    # As a browser does: a partial file, renamed when complete.
    f=$downloads/file-$downloads_made.bin
    head -c $((RANDOM * 4)) /dev/urandom >"$f.part" && mv "$f.part" "$f"
    downloads_made=$((downloads_made + 1))
    # The user tidies up: the folder keeps its last 40 files.
    ls -t "$downloads" | tail -n +41 | while read -r old; do rm -f "$downloads/$old"; done
  fi
  if (( n % 24 == 0 )); then
    xdotool mousemove 720 16
    sleep 0.05
    xdotool mousemove 724 18
    sleep 1.2
    xdotool mousemove 700 600
    opens=$((opens + 1))
  fi
  sleep 0.5
done
last=$(rss)
end=$((SECONDS - start))
growth() { # <label> <kib> <t>
  printf '  RSS at %s %.1f MiB, at the end %.1f MiB: %+.1f MiB over %d s' \
    "$1" "$(bc -l <<<"$2/1024")" "$(bc -l <<<"$last/1024")" "$(bc -l <<<"($last-$2)/1024")" $((end - $3))
}
if [[ -n "$settled_kib" ]]; then
  growth "$settled_t s" "$settled_kib" "$settled_t"
  echo
else
  growth "the start" "$first_kib" "$first_t"
  echo " (the first minute included: the run was too short for a sample after it)"
fi
