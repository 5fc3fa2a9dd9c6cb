#!/usr/bin/env bash
# The system monitors in the running app: the battery start-up line, PERCHKIT_TEST_STOP_PORT
# stopping a real server (and ignoring what is no port), the stats page's figures beside the
# system's own, and the stats and dev-servers pages on screen.
# Usage: monitors_app_e2e.sh <velmora binary> <artifact folder>
set -euo pipefail
app=$1
artifacts=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/e2e/xsession.sh"
xsession_e2e "$artifacts"
server_pid=
trap 'xsession_stop; [[ -z "$server_pid" ]] || kill "$server_pid" 2>/dev/null || true; private_bus_stop; rm -rf "$work"' EXIT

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
for _ in $(seq 100); do ss -ltnH "sport = :$port" | grep -q . && break; scope_nap 0.05; done
nothing=$(free_port)

run_app stop PERCHKIT_TEST_STOP_PORT="$port"
run_app none PERCHKIT_TEST_STOP_PORT="$nothing"
# The card hook, due with the port hook, quits the app: the port's scan and its line come first.
run_app letters PERCHKIT_TEST_STOP_PORT=letters PERCHKIT_TEST_CARD=1
run_app card PERCHKIT_TEST_STOP_PORT="$nothing" PERCHKIT_TEST_CARD=1
wait_for_log "$work/stop.log" "devservers: asked python3 ($server_pid) on :$port to stop" 8 \
  || fail "the hook did not stop the server on :$port"
echo "ok: the hook asks the server to stop"
for _ in $(seq 100); do kill -0 "$server_pid" 2>/dev/null || break; scope_nap 0.05; done
check "the server is gone" bash -c "! kill -0 $server_pid 2>/dev/null"
server_pid=
wait_for_log "$work/none.log" "devservers: nothing on :$nothing" 8 || fail "no line for an empty port"
echo "ok: an empty port is logged"
check "the battery back-end is named once" test "$(grep -c 'battery: reading from ' "$work/stop.log")" = 1
wait_for_log "$work/card.log" "card: wrote" 20 || fail "the card hook did not run"
check "the port's line comes before the card's quit" bash -c \
  "grep -E 'devservers: nothing on :$nothing|card: wrote' '$work/card.log' | head -n 1 | grep -q 'devservers: nothing on'"
# Letters schedule nothing and say nothing: had they scheduled a scan, its line would come
# before the card's, which is due with it.
wait_for_log "$work/letters.log" "card: wrote" 20 || fail "the card hook did not run beside letters"
check "letters schedule nothing and say nothing" bash -c "! grep -qE 'devservers|no port' '$work/letters.log'"
kill "$stop_pid" "$none_pid"

# The same hook with the dev-servers page open from the start, whose own scans come first: the
# server, listening before the app starts, is stopped all the same. (A server started at about the
# same time as the app may not listen yet when the hook's one scan runs, 1 s in: a loaded machine
# takes a second and more to start Python's.)
port=$(free_port)
mkdir -p "$work/page-site"
(cd "$work/page-site" && exec /usr/bin/python3 -m http.server "$port" >/dev/null 2>&1) &
server_pid=$!
xsession_wait 20 bash -c "ss -ltnH 'sport = :$port' | grep -q ." || fail "the second server never listened on :$port"
run_app page PERCHKIT_TEST_STOP_PORT="$port" PERCHKIT_START_EXPANDED=1 PERCHKIT_START_TAB=devServers PERCHKIT_PIN_EXPANDED=1
wait_for_log "$work/page.log" "overlay: expand (unspecified)" 10 || fail "the dev-servers page did not open"
wait_for_log "$work/page.log" "devservers: asked python3 ($server_pid) on :$port to stop" 8 \
  || fail "with the page open the hook did not stop the server on :$port"
for _ in $(seq 100); do kill -0 "$server_pid" 2>/dev/null || break; scope_nap 0.05; done
check "with the page open the server is gone" bash -c "! kill -0 $server_pid 2>/dev/null"
server_pid=
kill "$page_pid"

# The stats page against the system's own figures at the same moment: the texts the tiles draw
# (the page writes them to the debug log at each sample) beside /proc/meminfo read as the line
# appears, and the screenshot taken then.
run_app stats PERCHKIT_START_EXPANDED=1 PERCHKIT_START_TAB=stats PERCHKIT_PIN_EXPANDED=1
wait_for_log "$work/stats.log" "overlay: expand (unspecified)" 5 || fail "the stats page did not open"
# The second sample brings CPU and network figures; read the system as the third one is drawn.
for _ in $(seq 200); do
  (( $(grep -c 'stats: shown ' "$work/stats.log" || true) >= 2 )) && break
  scope_nap 0.05
done
shown_before=$(grep -c 'stats: shown ' "$work/stats.log" || true)
for _ in $(seq 200); do
  (( $(grep -c 'stats: shown ' "$work/stats.log" || true) > shown_before )) && break
  scope_nap 0.02
done
cp /proc/meminfo "$work/meminfo"
import -window root "$artifacts/stats-page.png"
kill "$stats_pid"
shown=$(grep 'stats: shown ' "$work/stats.log" | tail -n 1)
[[ -n "$shown" ]] || fail "the stats page wrote no figures"
echo "page: ${shown#*stats: shown }"
batteries=$(find /sys/class/power_supply -maxdepth 1 -name 'BAT*' 2>/dev/null | wc -l)
/usr/bin/python3 - "$shown" "$work/meminfo" "$batteries" <<'PY' || fail "the stats page does not show the system's figures"
import re, sys
line, meminfo, batteries = sys.argv[1], sys.argv[2], int(sys.argv[3])
tiles = {}
for part in line.split("stats: shown ", 1)[1].split(" ; "):
    title, rest = part.split(": ", 1)
    tiles[title] = [t.strip() for t in rest.split(" | ")]
mem = {}
for row in open(meminfo):
    key, value = row.split(":", 1)
    mem[key] = int(value.split()[0]) * 1024
gib = 1 << 30
def gb(b):
    g = b / gib
    return "%.0f GB" % g if g >= 100 else "%.1f GB" % g
bad = []
centre, value, sub = tiles["Memory"]
m = re.fullmatch(r"(\d+(?:\.\d)?) GB / (\d+(?:\.\d)?) GB", sub)
if not m:
    bad.append("memory caption %r" % sub)
else:
    total, used = mem["MemTotal"], mem["MemTotal"] - mem["MemAvailable"]
    if sub.split(" / ")[1] != gb(total):
        bad.append("memory total %s, /proc says %s" % (sub.split(" / ")[1], gb(total)))
    # The page sampled within the last second: memory moves, but not by 5 % of the machine.
    if abs(float(m.group(1)) * gib - used) > max(0.05 * total, 0.2 * gib):
        bad.append("memory used %s, /proc says %s" % (m.group(1), gb(used)))
    share = round(float(value.rstrip("%")))
    if abs(share - 100 * used / total) > 5:
        bad.append("memory share %s, /proc says %.0f%%" % (value, 100 * used / total))
    if centre != value:
        bad.append("memory gauge %s beside %s" % (centre, value))
cpu_centre, cpu_value, _ = tiles["CPU"]
if not re.fullmatch(r"\d{1,3}%", cpu_value) or int(cpu_value[:-1]) > 100 or cpu_centre != cpu_value:
    bad.append("CPU %s / %s" % (cpu_centre, cpu_value))
if batteries == 0 and tiles["Battery"][2] != "No battery":
    bad.append("battery %r without a battery" % tiles["Battery"])
for b in bad:
    print("mismatch:", b)
sys.exit(1 if bad else 0)
PY
echo "ok: the stats page shows the memory /proc shows"
run_app servers PERCHKIT_DEMO=1 PERCHKIT_START_EXPANDED=1 PERCHKIT_START_TAB=devServers PERCHKIT_PIN_EXPANDED=1
wait_for_log "$work/servers.log" "overlay: expand (unspecified)" 5 || fail "the dev-servers page did not open"
# Something is drawn where the pages are.
page_drawn() { convert "$1" -crop 860x280+290+60 -format '%[fx:standard_deviation]' info: | awk '{exit !($1 > 0.02)}'; }
shot_until "$artifacts/devservers-page.png" page_drawn || true
kill "$servers_pid"
for shot in stats-page devservers-page; do
  check "$shot shows a page" page_drawn "$artifacts/$shot.png"
done
