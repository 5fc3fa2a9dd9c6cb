#!/usr/bin/env bash
# Cost of the open dashboard: the app's CPU ticks and wake-ups (voluntary context switches, all
# threads) over a window (60 s by default), with the panel pinned open on the dashboard's
# default tiles plus music, a Pomodoro block running and mpv playing a track on a private
# session bus. A second window measures the same dashboard with nothing running.
# Usage: bench/dashboard/open_cost.sh [seconds]   (VELMORA_BIN overrides the binary)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../app/session.sh" --on-bus "$@"
seconds=${1:-60}
bench_count seconds "$seconds"
bench_music

# The tiles: Pomodoro and music in the top row, the rest as a user would keep them.
mkdir -p "$XDG_CONFIG_HOME/Velmora"
cat > "$XDG_CONFIG_HOME/Velmora/defaults.json" <<'JSON'
{"dashboardTiles": ["today", "pomodoro", "music", "dayProgress", "tasks", "notes", "systemStats", "aiUsage"]}
JSON
export PERCHKIT_START_EXPANDED=1 PERCHKIT_PIN_EXPANDED=1 PERCHKIT_START_TAB=dashboard

xsession_start
xdotool mousemove 50 850

measure() {
  local label=$1
  shift
  "$@" "$bench_app" >/dev/null 2>&1 &
  local pid=$!
  xsession_track $pid
  sleep 6 # the panel opens, the player appears, the block starts
  local before after
  before=$(thread_costs $pid)
  sleep "$seconds"
  after=$(thread_costs $pid)
  echo "$label, ${seconds} s (clock ticks are 1/$(getconf CLK_TCK) s):"
  report_costs "$before" "$after" "$seconds"
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
}

# Nothing changing: only the tools' own timers and the day-progress minute remain.
measure "Dashboard open, nothing running" env

bench_player --loop
measure "Dashboard open, a Pomodoro running and music playing" env PERCHKIT_POMODORO_TEST=3600
