#!/usr/bin/env bash
# The blur request for the glass panel under xcompmgr: a window manager that announces blur
# behind windows (as KWin does, with a root property) gets the open glass shell's region on the
# panel window; without the announcement, or without the glass style, the panel asks nothing.
# Usage: notch_blur_e2e.sh <velmora binary> <artifact folder>
set -euo pipefail
app=$1
artifacts=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/e2e/xsession.sh"

xsession_e2e "$artifacts"
fail() {
  echo "FAIL: $*" >&2
  cp -f "$work"/debug-*.log "$artifacts/" 2>/dev/null || true
  exit 1
}

xsession_start --compositor
xsession_home "$work/home"
mkdir -p "$XDG_CONFIG_HOME/Velmora"

# Runs the app open and pinned; prints the panel's blur property (empty when it has none).
run() {
  local glass=$1 announce=$2
  if [[ $announce == yes ]]; then
    xprop -root -f _KDE_NET_WM_BLUR_BEHIND_REGION 32c -set _KDE_NET_WM_BLUR_BEHIND_REGION 0
  else
    xprop -root -remove _KDE_NET_WM_BLUR_BEHIND_REGION
  fi
  echo "{\"glassPanel\": $glass}" >"$XDG_CONFIG_HOME/Velmora/defaults.json"
  local log=$work/debug-$glass-$announce.log
  PERCHKIT_DEBUG_LOG=$log PERCHKIT_START_EXPANDED=1 PERCHKIT_PIN_EXPANDED=1 "$app" >"$work/app.txt" 2>&1 &
  local pid=$!
  if ! wait_for_log "$log" "frames: open size reached" 30; then
    kill $pid
    echo "the panel never opened" >&2
    return 1
  fi
  local id
  id=$(xwininfo -name 'Velmora panel' | awk '/Window id/{print $4}')
  # The app decides on blur as it shapes each frame, and logs a request before the frame that
  # reaches the open size: without that line nothing was asked. With it, the property is read
  # once the X server has it.
  if grep -q "overlay: blur behind on" "$log"; then
    xsession_wait 10 bash -c "xprop -id '$id' _KDE_NET_WM_BLUR_BEHIND_REGION | grep -q CARDINAL" || true
  fi
  xprop -id "$id" _KDE_NET_WM_BLUR_BEHIND_REGION | grep -v "not found" || true
  kill $pid
  wait $pid 2>/dev/null || true
}

region=$(run true yes) || fail "the glass panel never opened"
echo "glass, announced: $region"
check "the open glass shell asks for blur" grep -q "_KDE_NET_WM_BLUR_BEHIND_REGION(CARDINAL)" <<<"$region"
# The rectangles lie inside the 1006-wide window, the widest one the shell's width (950 here is
# the panel for a 1440-wide screen, less nothing: the glass covers the shell only).
widest=$(tr -d ' ' <<<"${region#*=}" | tr ',' '\n' | awk 'NR%4==3' | sort -n | tail -1)
check "the region is the shell's width, not the window's ($widest)" test "$widest" -lt 1006 -a "$widest" -gt 700
check "the log says so" grep -q "overlay: blur behind on" "$work/debug-true-yes.log"

region=$(run false yes) || fail "the dark panel never opened"
check "without the glass style nothing is asked ($region)" test -z "$region"
region=$(run true no) || fail "the panel never opened without blur"
check "without a window manager that blurs nothing is asked ($region)" test -z "$region"
echo "PASS"
