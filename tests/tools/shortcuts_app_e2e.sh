#!/usr/bin/env bash
# Global shortcuts in the running app under X: stored keys are grabbed at start-up, a key opens
# its tool, a key of a tool that no longer exists toggles the notch, and a bad stored member is
# skipped without losing the others.
# Usage: shortcuts_app_e2e.sh <velmora binary>
set -euo pipefail
app=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/e2e/xsession.sh"
xsession_e2e

xsession_start
home=$work/home
mkdir -p "$home/config/Velmora"
# Ctrl+Alt = 4096 + 2048; keysyms: k 107, n 110, F8 0xffc5.
cat >"$home/config/Velmora/defaults.json" <<'JSON'
{"toolShortcuts": {
  "dashboard": {"keyCode": 107, "modifiers": 6144, "display": "Ctrl+Alt+K"},
  "retiredTool": {"keyCode": 110, "modifiers": 6144, "display": "Ctrl+Alt+N"},
  "stats": {"keyCode": 65477, "modifiers": 6144, "display": "Ctrl+Alt+F8"},
  "calc": {"keyCode": "bad"}
}}
JSON
xsession_app "$home" "$work/app.log" "$work/app.out" "$app"
wait_for_log "$work/app.log" "shortcuts: " 20 || fail "no shortcut lines"
wait_for_log "$work/app.log" "shortcuts: 3 registered" 20 || fail "the stored shortcuts were not registered"
grep -q "shortcuts: skipped the stored shortcut of calc" "$work/app.log" || fail "the bad member was not reported"
echo "ok: three good members registered, the bad one skipped"

# The keys are grabbed once registered (each grab is checked with the X server).
xdotool key ctrl+alt+k
wait_for_log "$work/app.log" "overlay: expand (shortcut)" 15 || fail "Ctrl+Alt+K did not open the panel"
grep -q "shortcuts: fired dashboard" "$work/app.log" || fail "no fired line for the dashboard"
echo "ok: a key opens its tool"
xdotool key ctrl+alt+n
wait_for_log "$work/app.log" "overlay: collapse (shortcut)" 15 || fail "the retired tool's key did not toggle the notch"
grep -q "shortcuts: fired retiredTool" "$work/app.log" || fail "no fired line for the retired tool"
echo "ok: a key of an unknown tool toggles the notch"
