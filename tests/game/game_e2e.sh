#!/usr/bin/env bash
# The game tool in the real app under Xvfb: the panel opens on the game and takes the keyboard,
# Space starts a run, the next Space makes the runner jump, and an agent's alert pauses the run
# and makes the panel step aside.
# Usage: game_e2e.sh <velmora binary> <artifact folder>
set -euo pipefail
app=$1
artifacts=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/e2e/xsession.sh"
xsession_e2e "$artifacts"
log=$work/debug.log

# Bounding box "w h x y" of the runner's white (sRGB 0.94 grey) within the open panel.
runner_box() {
  convert "$1" -crop 250x200+240+100 +repage -fuzz 1% -fill black +opaque 'rgb(240,240,240)' \
    -format '%@' info: | sed 's/[x+]/ /g'
}

xsession_start
home=$work/home
xdotool mousemove 700 600
xsession_app "$home" "$log" "$work/app.out" "$app" PERCHKIT_START_EXPANDED=1 PERCHKIT_START_TAB=game PERCHKIT_PIN_EXPANDED=1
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

# A loaded machine may grab the screen late, near a landing: try a few jumps, and count any
# height off the ground (the standing runner's top stays within 2 px) as a jump.
jump=$artifacts/game-jump.png
for attempt in 1 2 3 4 5 6; do
  xdotool key space
  sleep 0.05
  import -window root "$jump"
  read -r w h x y <<<"$(runner_box "$jump")"
  [[ $((ground_y - y)) -gt 6 ]] && break
  sleep 0.6
done
check "Space makes the runner jump (top from $ground_y to $y, attempt $attempt)" test "$((ground_y - y))" -gt 6
# The runner's head top lies 44 px above the ground line; the dashes below it scroll.
dashes="600x24+400+$((100 + ground_y + 48))"
check "the ground scrolls between frames" bash -c "! cmp -s <(convert '$running' -crop $dashes rgb:-) <(convert '$jump' -crop $dashes rgb:-)"

# A coding agent asking for approval pauses the run, and 1.2 s later the panel steps aside.
# Space first, so a run is in play (a new one if a cactus ended the last).
xdotool key space
mkdir -p "$home/data/Velmora"
echo '{"session_id":"e2e","cwd":"/tmp/velmora-e2e","hook_event_name":"Notification","notification_type":"permission_prompt"}' \
  >>"$home/data/Velmora/claude-events.jsonl"
wait_for_log "$log" "zindle run: paused for Claude (Claude needs your approval)" 5 || fail "the alert did not pause the run"
echo "ok: the alert pauses the run"
wait_for_log "$log" "overlay: collapse (Claude needs you)" 5 || fail "the panel did not step aside"
paused_at=$(log_ms "$log" "zindle run: paused for Claude")
closed_at=$(log_ms "$log" "overlay: collapse (Claude needs you)")
check "the panel steps aside 1.2 s after the pause ($((closed_at - paused_at)) ms)" \
  test "$((closed_at - paused_at))" -ge 1150 -a "$((closed_at - paused_at))" -le 2500

# Back on the game, the run waits under the agent's message.
xdotool mousemove 720 12
sleep 0.3
xdotool click 1
for i in $(seq 60); do
  [[ $(grep -cF "overlay: expand (unspecified)" "$log") -ge 2 ]] && break
  sleep 0.05
done
check "the panel opens again" test "$(grep -cF "overlay: expand (unspecified)" "$log")" -ge 2
sleep 0.8
again=$artifacts/game-paused-for-claude.png
import -window root "$again"
read -r w h x y <<<"$(runner_box "$again")"
check "the runner waits where it was paused" test "$w" -gt 20 -a "$w" -lt 60
check "the agent's card is shown" bash -c "! cmp -s <(convert '$running' -crop 400x60+520+120 rgb:-) <(convert '$again' -crop 400x60+520+120 rgb:-)"
echo PASS
