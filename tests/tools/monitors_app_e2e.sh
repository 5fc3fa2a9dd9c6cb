#!/usr/bin/env bash
# The system monitors in the running app: the battery start-up line, PERCHKIT_TEST_STOP_PORT
# stopping a real server (and ignoring what is no port), and the stats and dev-servers pages
# open on screen for a look.
# Usage: monitors_app_e2e.sh <velmora binary> <artifact folder>
set -euo pipefail
app=$1
artifacts=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/e2e/xsession.sh"
xsession_e2e "$artifacts"
server_pid=
trap 'xsession_stop; [[ -z "$server_pid" ]] || kill "$server_pid" 2>/dev/null || true; rm -rf "$work"' EXIT

run_app() {
  local name=$1; shift
  xsession_app "$work/$name" "$work/$name.log" "$work/$name.out" "$app" "$@"
  eval "${name}_pid=$XSESSION_APP_PID"
}

# An explicit free port below 49152 (never one the kernel picks).
free_port() {
  local p
  for _ in $(seq 200); do
    p=$((20000 + RANDOM % 29000))
    if ! ss -ltnH "sport = :$p" | grep -q .; then echo "$p"; return; fi
  done
  return 1
}

xsession_start

port=$(free_port)
mkdir -p "$work/hook-site"
(cd "$work/hook-site" && exec /usr/bin/python3 -m http.server "$port" --bind 127.0.0.1 >/dev/null 2>&1) &
server_pid=$!
for _ in $(seq 100); do ss -ltnH "sport = :$port" | grep -q . && break; sleep 0.05; done
nothing=$(free_port)

run_app stop PERCHKIT_TEST_STOP_PORT="$port"
run_app none PERCHKIT_TEST_STOP_PORT="$nothing"
run_app letters PERCHKIT_TEST_STOP_PORT=letters
wait_for_log "$work/stop.log" "devservers: asked python3 ($server_pid) on :$port to stop" 8 \
  || fail "the hook did not stop the server on :$port"
echo "ok: the hook asks the server to stop"
for _ in $(seq 100); do kill -0 "$server_pid" 2>/dev/null || break; sleep 0.05; done
check "the server is gone" bash -c "! kill -0 $server_pid 2>/dev/null"
server_pid=
wait_for_log "$work/none.log" "devservers: nothing on :$nothing" 8 || fail "no line for an empty port"
echo "ok: an empty port is logged"
check "the battery back-end is named once" test "$(grep -c 'battery: reading from ' "$work/stop.log")" = 1
sleep 1.5
check "letters schedule nothing" bash -c "! grep -q 'devservers' '$work/letters.log'"
kill "$stop_pid" "$none_pid" "$letters_pid"

# The pages, opened and pinned for a look.
run_app stats PERCHKIT_START_EXPANDED=1 PERCHKIT_START_TAB=stats PERCHKIT_PIN_EXPANDED=1
wait_for_log "$work/stats.log" "overlay: expand (unspecified)" 5 || fail "the stats page did not open"
sleep 2.5 # the second sample brings CPU and network figures
import -window root "$artifacts/stats-page.png"
kill "$stats_pid"
run_app servers PERCHKIT_DEMO=1 PERCHKIT_START_EXPANDED=1 PERCHKIT_START_TAB=devServers PERCHKIT_PIN_EXPANDED=1
wait_for_log "$work/servers.log" "overlay: expand (unspecified)" 5 || fail "the dev-servers page did not open"
sleep 1
import -window root "$artifacts/devservers-page.png"
kill "$servers_pid"
for shot in stats-page devservers-page; do
  check "$shot shows a page" bash -c "convert '$artifacts/$shot.png' -crop 860x280+290+60 -format '%[fx:standard_deviation]' info: | awk '{exit !(\$1 > 0.02)}'"
done
