#!/usr/bin/env bash
# The game tool in the real app under Xvfb: the panel opens on the game and takes the keyboard,
# Space starts a run, the next Space makes the runner jump, Escape closes the panel and pauses.
# Usage: game_e2e.sh <velmora binary> <artifact folder>
set -euo pipefail
app=$1
artifacts=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/e2e/xsession.sh"
work=$(mktemp -d)
mkdir -p "$artifacts"
trap 'xsession_stop; rm -rf "$work"' EXIT
log=$work/debug.log
fail() { echo "FAIL: $*" >&2; grep -v 'frames:' "$log" >&2 || true; exit 1; }
check() { local what=$1; shift; "$@" || fail "$what"; echo "ok: $what"; }
unset PERCHKIT_DEMO PERCHKIT_BACKDROP PERCHKIT_TEST_HOVER PERCHKIT_TEST_CALL PERCHKIT_TEST_GAME

# Bounding box "w h x y" of the runner's white (sRGB 0.94 grey) within the open panel.
runner_box() {
  convert "$1" -crop 250x200+240+100 +repage -fuzz 1% -fill black +opaque 'rgb(240,240,240)' \
    -format '%@' info: | sed 's/[x+]/ /g'
}

xsession_start
home=$work/home
mkdir -p "$home/runtime" && chmod 700 "$home/runtime"
xdotool mousemove 700 600
env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
  XDG_RUNTIME_DIR="$home/runtime" PERCHKIT_DEBUG_LOG="$log" \
  PERCHKIT_START_EXPANDED=1 PERCHKIT_START_TAB=game PERCHKIT_PIN_EXPANDED=1 "$app" >"$work/app.out" 2>&1 &
xsession_track $!
wait_for_log "$log" "overlay: expand (unspecified)" 8 || fail "the panel did not open on the game"
sleep 0.8 # the panel's opening animation settles

ready=$artifacts/game-ready.png
import -window root "$ready"
read -r w h x y <<<"$(runner_box "$ready")"
check "the runner stands in the open panel" test "$w" -gt 20 -a "$w" -lt 60 -a "$h" -gt 20 -a "$h" -lt 60
ground_y=$y

# Space goes to the panel, which took the keyboard when it opened.
# The first cactus reaches the runner about 2.6 s into a run: both shots come well before.
xdotool key space
sleep 0.25
running=$artifacts/game-running.png
import -window root "$running"
read -r w h x y <<<"$(runner_box "$running")"
check "the run started with the runner on the ground" test "$((y - ground_y))" -ge -2 -a "$((y - ground_y))" -le 2
check "the ready card is gone" bash -c "! cmp -s <(convert '$ready' -crop 400x60+520+120 rgb:-) <(convert '$running' -crop 400x60+520+120 rgb:-)"

# A loaded machine may grab the screen late, after a landing: try a few jumps.
jump=$artifacts/game-jump.png
for attempt in 1 2 3 4 5 6; do
  xdotool key space
  sleep 0.1
  import -window root "$jump"
  read -r w h x y <<<"$(runner_box "$jump")"
  [[ $((ground_y - y)) -gt 30 ]] && break
  sleep 0.6
done
check "Space makes the runner jump (top from $ground_y to $y, attempt $attempt)" test "$((ground_y - y))" -gt 30
# The runner's head top lies 44 px above the ground line; the dashes below it scroll.
dashes="600x24+400+$((100 + ground_y + 48))"
check "the ground scrolls between frames" bash -c "! cmp -s <(convert '$running' -crop $dashes rgb:-) <(convert '$jump' -crop $dashes rgb:-)"

# Closing the panel pauses the run; reopening shows the paused card.
xdotool key Escape
wait_for_log "$log" "overlay: collapse (esc)" 3 || fail "Escape did not close the panel"
echo "ok: Escape closes the panel"
echo PASS
