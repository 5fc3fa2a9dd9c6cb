#!/usr/bin/env bash
# What screen time and cursor mileage cost the running app: CPU and wake-ups of the whole
# process over a window with the pointer resting, then over a window with the pointer moving
# all the time (xdotool, far from the notch). The difference is the pointer counter's cost;
# the resting window holds the tracker's 15 s tick.
# With --page the screen-time page stays open (pinned) over the whole run, its clock ticking.
# Usage: bench/insights/tracking_cost.sh [seconds] [--page]   (VELMORA_BIN overrides the binary)
set -euo pipefail
seconds=${1:-60}
page=${2:-}
source "$(dirname "${BASH_SOURCE[0]}")/../app/session.sh"
xsession_start
xdotool mousemove 200 700
if [[ "$page" == "--page" ]]; then
  export PERCHKIT_START_EXPANDED=1 PERCHKIT_START_TAB=screenTime PERCHKIT_PIN_EXPANDED=1
fi
"$bench_app" >/dev/null 2>&1 &
pid=$!
xsession_track $pid
sleep 4 # start-up work settles
measure() { measure_window $pid "$seconds" "$1"; }

echo "Screen time on, cursor mileage on, $([[ "$page" == "--page" ]] && echo "screen-time page open" || echo "collapsed notch"), ${seconds} s per window:"
measure "pointer resting"
# Relative moves (a warp would not count as motion) around a square, about 30 a second.
(
  while :; do
    for d in "20 0" "0 20" "-20 0" "0 -20"; do
      xdotool mousemove_relative -- $d
      sleep 0.03
    done
  done
) &
mover=$!
xsession_track $mover
measure "pointer moving"
kill $mover 2>/dev/null || true
km=$(cat "$XDG_DATA_HOME/Velmora/cursor-mileage.json" 2>/dev/null || echo "(not saved yet)")
echo "  mileage file: $km"
