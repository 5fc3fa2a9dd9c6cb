#!/usr/bin/env bash
# Demo mode on an empty home: the tools show their samples and nothing is written under the
# data, config or Downloads folders; only the demo stores' files appear in the temporary folder.
# Usage: demo_mode_e2e.sh <velmora binary> <artifact folder>
set -euo pipefail
app=$1
artifacts=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/e2e/xsession.sh"
xsession_e2e "$artifacts"

run_demo() {
  local name=$1; shift
  local home=$work/$name
  mkdir -p "$home/tmp"
  xsession_app "$home" "$work/$name.log" "$work/$name.out" "$app" TMPDIR="$home/tmp" \
    XDG_DOWNLOAD_DIR="$home/Downloads" PERCHKIT_DEMO=1 "$@"
  eval "${name}_pid=$XSESSION_APP_PID"
}

xsession_start

# The tools whose stores hold user data, each opened at start; the settings window beside them.
tools=(dashboard today tasks notes calc shelf)
for tool in "${tools[@]}"; do
  run_demo "$tool" PERCHKIT_START_EXPANDED=1 PERCHKIT_START_TAB="$tool" PERCHKIT_PIN_EXPANDED=1
done
run_demo settings PERCHKIT_OPEN_SETTINGS=dashboard
# Every tool shown open and the settings window painted: the stores have loaded what the demo
# gives them; what they would save on quitting they save then.
for tool in "${tools[@]}"; do
  wait_for_log "$work/$tool.log" "overlay: expand (unspecified)" 30 || fail "$tool did not open"
  wait_for_log "$work/$tool.log" "frames: open size reached" 30 || fail "$tool did not finish opening"
done
wait_for_log "$work/settings.log" 'settings: tab "Dashboard" at ' 30 || fail "the settings window did not show"
for tool in "${tools[@]}" settings; do
  pid_var="${tool}_pid"
  kill "${!pid_var}" 2>/dev/null || true
  wait "${!pid_var}" 2>/dev/null || true
done

for name in "${tools[@]}" settings; do
  home=$work/$name
  written=$(find "$home/data" "$home/config" "$home/Downloads" -type f 2>/dev/null || true)
  check "$name wrote nothing under data, config or Downloads" test -z "$written"
  stray=$(find "$home/tmp" -type f ! -name 'velmora-demo-*' 2>/dev/null || true)
  check "$name wrote only demo files in the temporary folder" test -z "$stray"
done
