#!/usr/bin/env bash
# The mileage card, the share menu and the recap window from the start-up hooks, as a user sees
# them on an X session. Usage: share_hooks_e2e.sh <velmora binary> <artifact folder>
set -euo pipefail
app=$1
artifacts=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/e2e/xsession.sh"
xsession_e2e "$artifacts"

run_app() {
  local name=$1; shift
  local home=$work/$name
  mkdir -p "$home/Downloads" "$home/tmp"
  xsession_app "$home" "$work/$name.log" "$work/$name.out" "$app" TMPDIR="$home/tmp" "$@"
  eval "${name}_pid=$XSESSION_APP_PID"
}

xsession_start

# The card hook saves the day's card into Downloads and quits by itself.
run_app card PERCHKIT_TEST_CARD=1
set +e
wait "$card_pid"; card_rc=$?
set -e
check "the card hook quits by itself" test "$card_rc" = 0
card=$work/card/Downloads/"Velmora cursor $(date +%Y-%m-%d).png"
check "the card hook logs the file" grep -qF "card: wrote $card" "$work/card.log"
check "the card is 1200x675" test "$(identify -format '%wx%h' "$card")" = 1200x675

# In a demo the card hook writes nothing, and its line says so.
run_app democard PERCHKIT_TEST_CARD=1 PERCHKIT_DEMO=1
set +e
wait "$democard_pid"; democard_rc=$?
set -e
check "the demo card hook quits by itself" test "$democard_rc" = 0
check "the demo says where the card would go" \
  grep -qF "demo: would save $work/democard/Downloads/Velmora cursor $(date +%Y-%m-%d).png" "$work/democard.log"
check "the demo card hook logs that it wrote nothing" grep -qF "card: wrote nothing" "$work/democard.log"
check "the demo card hook claims no file" bash -c "! grep -qF 'card: wrote /' '$work/democard.log'"
check "the demo wrote no card" test -z "$(ls -A "$work/democard/Downloads")"

# The share hook collapses the panel and opens the menu 300 points below the top, at the centre.
run_app share PERCHKIT_TEST_SHARE=1 PERCHKIT_DEMO=1
wait_for_log "$work/share.log" "share: picker shown at (720.0, 288.0, 12.0, 12.0), visible=true" 30 \
  || fail "the share menu did not open"
check "the share collapses the panel first" grep -qF "share: present anchor=(720.0, 288.0, 12.0, 12.0) items=2" \
  "$work/share.log"
shot=$artifacts/share-menu.png
# The menu hangs from the anchor: its dark entry texts just right of and below (720, 300), on
# the white root window. Shown is not yet drawn: until they are.
menu_drawn() { convert "$1" -crop 130x110+722+302 -format '%[fx:minima.r]' info: | awk '{exit !($1 < 0.4)}'; }
shot_until "$shot" menu_drawn || true
check "the share menu is drawn under the anchor" menu_drawn "$shot"
check "nothing is drawn left of the anchor" bash -c \
  "convert '$shot' -crop 100x110+600+302 -format '%[fx:minima.r]' info: | awk '{exit !(\$1 > 0.9)}'"
kill "$share_pid"

# The recap window on its own, once the menu is gone.
run_app wrapped PERCHKIT_OPEN_WRAPPED=1 PERCHKIT_DEMO=1

wait_for_log "$work/wrapped.log" "wrapped: window shown on" 30 || fail "the recap window did not open"
for i in $(seq 100); do
  wmctrl -l | grep -qF "Velmora Wrapped" && break
  scope_nap 0.1
done
check "the recap window is on screen" bash -c "wmctrl -l | grep -qF 'Velmora Wrapped'"
wrapped_size() { xwininfo -name 'Velmora Wrapped' | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {exit !(w == 710 && h == 474)}'; }
# The window manager may map it before it takes its size.
xsession_wait 20 wrapped_size || true
check "the recap window is 710x474" wrapped_size
import -window "$(xwininfo -name 'Velmora Wrapped' | awk '/Window id:/ {print $4}')" "$artifacts/wrapped-window.png"
kill "$wrapped_pid"
