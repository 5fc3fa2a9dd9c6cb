#!/usr/bin/env bash
# The demo backdrop lies under the notch: started closed over it, the notch shows on top, and
# hovering opens the panel over it. Under openbox, or the window manager given; the screenshots
# are kept in the artifact folder.
# Usage: demo_backdrop_e2e.sh <velmora binary> <artifact folder> [window manager]
set -euo pipefail
app=$1
artifacts=$2
export XSESSION_WM=${3:-openbox}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/e2e/xsession.sh"

xsession_e2e "$artifacts"
xsession_start
echo "window manager: $(wmctrl -m | head -1)"
log=$work/debug.log
xsession_app "$work/home" "$log" "$work/app.out" "$app" PERCHKIT_DEMO=1 PERCHKIT_BACKDROP=1
wait_for_log "$log" "overlay: notch shown" 30 || fail "the notch never showed"
xsession_wait 30 xwininfo -name "Velmora backdrop" || fail "the backdrop never came"
# The backdrop is blue to violet everywhere; the notch and the open panel are near black.
dark() { local r g b; read -r r g b < <(pixel "$1" "$2" "$3"); (( r < 40 && g < 40 && b < 40 )); }
light() { ! dark "$@"; }
settled() { light "$1" 200 200 && dark "$1" 720 8; }
closed=$artifacts/backdrop-$XSESSION_WM-closed.png
shot_until "$closed" settled || true
check "the backdrop is on screen beside the notch" light "$closed" 200 200
check "the notch shows over the backdrop" dark "$closed" 720 8
# Still so once the app has seen the window manager's stacking and found the notch above: a late
# restack by the window manager would show here.
wait_for_log "$log" "overlay: the panel is above the backdrop" 20 || fail "the app never saw the notch above the backdrop"
import -window root "$closed"
check "and stays over it" dark "$closed" 720 8

xdotool mousemove 720 16
for i in $(seq 400); do grep -q 'overlay: expand' "$log" && break; scope_nap 0.05; done
check "hovering the notch opens the panel" grep -q 'overlay: expand' "$log"
open=$artifacts/backdrop-$XSESSION_WM-open.png
opened() { dark "$1" 720 200; }
shot_until "$open" opened || true
check "the open panel shows over the backdrop" dark "$open" 720 200
echo PASS
