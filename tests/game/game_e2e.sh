#!/usr/bin/env bash
# The game tool in the real app under Xvfb: the panel opens on the game and takes the keyboard,
# Space starts a run, the next Space makes the runner jump, and an agent's alert pauses the run
# and makes the panel step aside.
# Usage: game_e2e.sh <velmora binary> <artifact folder> <velmora-screen-burst>
set -euo pipefail
app=$1
artifacts=$2
burster=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/e2e/xsession.sh"
xsession_e2e "$artifacts"
log=$work/debug.log
# Waits until the log holds text at least n times (the panel's n-th opening, say).
wait_for_count() {
  local text=$1 n=$2
  log_wait "$3" "$log" "$text" -ge "$n"
}

# Bounding box "w h x y" of the runner's white (sRGB 0.94 grey) within the open panel.
runner_box() {
  convert "$1" -crop 250x200+240+100 +repage -fuzz 1% -fill black +opaque 'rgb(240,240,240)' \
    -format '%@' info: | sed 's/[x+]/ /g'
}

xsession_start
home=$work/home
xdotool mousemove 700 600
xsession_app "$home" "$log" "$work/app.out" "$app" PERCHKIT_START_EXPANDED=1 PERCHKIT_START_TAB=game PERCHKIT_PIN_EXPANDED=1
# A loaded machine starts the whole app slowly: wait generously, then for the open size.
wait_for_log "$log" "overlay: expand (unspecified)" 60 || fail "the panel did not open on the game"
wait_for_count "frames: open size reached" 1 20 || fail "the opening animation never settled"

# The live game takes over from the opening's picture once open: until the runner shows.
runner_shown() { local w h x y; read -r w h x y <<<"$(runner_box "$1")"; (( w > 20 && w < 60 && h > 20 && h < 60 )); }
ready=$artifacts/game-ready.png
shot_until "$ready" runner_shown || true
read -r w h x y <<<"$(runner_box "$ready")"
check "the runner stands in the open panel" test "$w" -gt 20 -a "$w" -lt 60 -a "$h" -gt 20 -a "$h" -lt 60
ground_y=$y

# Space goes to the panel, which took the keyboard when it opened: the first Space starts a run,
# the next one makes the runner jump. The jump lasts about half a second and the first cactus
# reaches the runner about 2.6 s into a run, which a screenshot program started per shot can
# miss on a loaded machine: grab the panel again and again around both keys instead. Frames are
# 760 px wide from x 240, y 100: the runner's area is their left 250x200, the ready card's
# 400x60+280+20, the ground's dashes 600x24+160+(ground + 48).
burst=$work/burst
mkdir -p "$burst"
"$burster" "$burst" 240 100 760 $((ground_y + 72)) 3 >"$work/burst.txt" 2>&1 &
burst_pid=$!
xsession_track $burst_pid
wait_for_log "$work/burst.txt" ready 30 || fail "the screen grabber did not start"
xdotool key --delay 700 space space
wait $burst_pid || fail "the screen grabber failed: $(cat "$work/burst.txt")"
frame() { printf '%s/%03d.ppm' "$burst" "$1"; }
# Per frame: the runner's top, and a signature of the ready card's area.
mapfile -t tops < <(convert "$burst"/*.ppm -crop 250x200+0+0 +repage -fuzz 1% -fill black +opaque 'rgb(240,240,240)' \
  -format '%@\n' info: | sed 's/[x+]/ /g' | awk '{print $4}')
mapfile -t cards < <(convert "$burst"/*.ppm -crop 400x60+280+20 +repage -format '%#\n' info:)
started=
for ((i = 1; i < ${#cards[@]}; i++)); do [[ "${cards[$i]}" != "${cards[0]}" ]] && { started=$i; break; }; done
check "the ready card is gone (frame ${started:-none} of ${#cards[@]})" test -n "$started"
running=$artifacts/game-running.png
convert "$(frame "$started")" "$running"
check "the run started with the runner on the ground" \
  test "$((tops[started] - ground_y))" -ge -2 -a "$((tops[started] - ground_y))" -le 2
jumped=
for ((i = started; i < ${#tops[@]}; i++)); do (( ground_y - tops[i] > 6 )) && { jumped=$i; break; }; done
y=${tops[${jumped:-$((${#tops[@]} - 1))}]}
check "Space makes the runner jump (top from $ground_y to $y, frame ${jumped:-none})" test -n "$jumped"
jump=$artifacts/game-jump.png
convert "$(frame "$jumped")" "$jump"
# The runner's head top lies 44 px above the ground line; the dashes below it scroll.
dashes="600x24+160+$((ground_y + 48))"
check "the ground scrolls between frames" bash -c "! cmp -s <(convert '$running' -crop $dashes rgb:-) <(convert '$jump' -crop $dashes rgb:-)"

# A coding agent asking for approval pauses the run, and 1.2 s later the panel steps aside.
# Space first, so a run is in play (a new one if a cactus ended the last).
xdotool key space
mkdir -p "$home/data/Velmora"
echo '{"session_id":"e2e","cwd":"/tmp/velmora-e2e","hook_event_name":"Notification","notification_type":"permission_prompt"}' \
  >>"$home/data/Velmora/claude-events.jsonl"
wait_for_log "$log" "zindle run: paused for Claude (Claude needs your approval)" 20 || fail "the alert did not pause the run"
echo "ok: the alert pauses the run"
wait_for_log "$log" "overlay: collapse (Claude needs you)" 20 || fail "the panel did not step aside"
paused_at=$(log_ms "$log" "zindle run: paused for Claude")
closed_at=$(log_ms "$log" "overlay: collapse (Claude needs you)")
check "the panel steps aside 1.2 s after the pause ($((closed_at - paused_at)) ms)" \
  test "$((closed_at - paused_at))" -ge 1150 -a "$((closed_at - paused_at))" -le 2500

# Back on the game, the run waits under the agent's message.
# The click counts once the app has seen the pointer on the notch.
entered=$(grep -cF "frames: pointer entered" "$log" || true)
xdotool mousemove 720 12
wait_for_count "frames: pointer entered" $((entered + 1)) 20 || fail "the app never saw the pointer on the notch"
xdotool click 1
wait_for_count "overlay: expand (unspecified)" 2 20
check "the panel opens again" test "$(grep -cF "overlay: expand (unspecified)" "$log")" -ge 2
wait_for_count "frames: open size reached" 2 20 || fail "the second opening never settled"
again=$artifacts/game-paused-for-claude.png
shot_until "$again" runner_shown || true
read -r w h x y <<<"$(runner_box "$again")"
check "the runner waits where it was paused" test "$w" -gt 20 -a "$w" -lt 60
check "the agent's card is shown" bash -c "! cmp -s <(convert '$jump' -crop 400x60+280+20 rgb:-) <(convert '$again' -crop 400x60+520+120 rgb:-)"
echo PASS
