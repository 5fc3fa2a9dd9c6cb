#!/usr/bin/env bash
# Cost of the collapsed notch while a media player plays: the app's CPU ticks and wake-ups
# (voluntary context switches, all threads) over a window (60 s by default), with mpv playing a
# track with a cover on a private session bus, the media activity's bars moving beside the notch.
# Usage: bench/media/playing_cost.sh [seconds]   (VELMORA_BIN overrides the binary)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../app/session.sh" --on-bus "$@"
seconds=${1:-60}
bench_count seconds "$seconds"
bench_music
convert -size 600x600 gradient:orange-purple "$bench_music/cover.png"

xsession_start
xdotool mousemove 50 850
bench_player
"$bench_app" >/dev/null 2>&1 &
pid=$!
xsession_track $pid
sleep 5 # the player appears, the cover loads, the activity shows

before=$(thread_costs $pid)
sleep "$seconds"
after=$(thread_costs $pid)

echo "Collapsed, a player playing (media activity with moving bars), ${seconds} s:"
report_costs "$before" "$after" "$seconds"
