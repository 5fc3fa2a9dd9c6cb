#!/usr/bin/env bash
# The update check in the running app against a loopback feed whose chunked body never ends: the
# app stops taking it at its limit and hangs up, its memory stays near its own figure, and it
# still quits at once. Prints the resident set before and at its peak, and the time to quit.
# The body starts only once the app has settled after start-up, so the figure is the feed's and
# not the rest of the start (watchers, scans) that goes on after the first paint.
# Usage: endless_feed_e2e.sh <velmora binary> <artifact folder>
set -euo pipefail
app=$1
artifacts=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/e2e/xsession.sh"
xsession_e2e "$artifacts"
xsession_start

# Sends 64 KiB chunks as fast as they are taken, for at most 30 s; notes how much and whether
# the client hung up.
python3 - "$work" >"$work/server.out" 2>&1 <<'PY' &
import os, socket, sys, time
work = sys.argv[1]
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(4)
with open(os.path.join(work, "port.tmp"), "w") as f:
    f.write(str(server.getsockname()[1]))
os.rename(os.path.join(work, "port.tmp"), os.path.join(work, "port"))
conn, _ = server.accept()
conn.recv(65536)
conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nTransfer-Encoding: chunked\r\n\r\n")
go = os.path.join(work, "go")
wait_until = time.time() + 20
while not os.path.exists(go) and time.time() < wait_until:
    time.sleep(0.05)
chunk = b"%x\r\n" % 65536 + b"<" * 65536 + b"\r\n"
sent, end, closed = 0, time.time() + 30, False
conn.settimeout(1)
while time.time() < end:
    try:
        conn.sendall(chunk)
        sent += len(chunk)
    except socket.timeout:
        continue
    except OSError:
        closed = True
        break
with open(os.path.join(work, "sent"), "w") as f:
    f.write("%d %s\n" % (sent, "closed" if closed else "open"))
PY
xsession_track $!
xsession_wait 20 test -s "$work/port" || fail "the feed server did not start"
port=$(cat "$work/port")

xsession_app "$work/home" "$work/app.log" "$work/app.out" "$app" \
  PERCHKIT_UPDATE_FEED="http://127.0.0.1:$port/appcast.xml" no_proxy='*' NO_PROXY='*'
pid=$XSESSION_APP_PID
wait_for_log "$work/app.log" "startup: first paint" 30 || fail "no first paint"
rss() { awk '/^VmRSS/{print $2}' "/proc/$pid/status"; }
wait_for_log "$work/app.log" "aiusage: scan holds" 30 || fail "the start-up scan did not finish"
# Settled: the resident set moved less than 256 KiB over half a second, within 10 s.
base=$(rss)
for _ in $(seq 20); do
  scope_nap 0.5
  now=$(rss)
  ((now - base < 256 && base - now < 256)) && break
  base=$now
done
touch "$work/go"
wait_for_log "$work/app.log" "update notice: check failed" 30 || fail "the endless feed was not refused"
check "the reply was cut at its limit" grep -q "larger than" "$work/app.log"
xsession_wait 10 test -s "$work/sent" || fail "the server went on sending"
check "the app hung up" grep -q closed "$work/sent"
peak=$base
for _ in $(seq 20); do
  now=$(rss)
  ((now > peak)) && peak=$now
  scope_nap 0.1
done
echo "RSS before the check ${base} KiB, peak after ${peak} KiB; the server sent $(cut -d' ' -f1 "$work/sent") bytes"
check "memory stayed within the limit and a few MiB" test $((peak - base)) -lt $((3 * 1024))
start=$(date +%s%N)
kill -TERM "$pid"
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; scope_nap 0.05; done
check "it quit" bash -c "! kill -0 $pid 2>/dev/null"
echo "time to quit: $((($(date +%s%N) - start) / 1000000)) ms"
echo "PASS"
