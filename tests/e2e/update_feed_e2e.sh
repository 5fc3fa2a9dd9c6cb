#!/usr/bin/env bash
# The update check in the running app against a loopback feed: the HTTP client's module loads at
# the first request, the request carries the app's user agent, and the newer build in the feed
# is offered. The binary itself maps no Qt Network until then.
# Usage: update_feed_e2e.sh <velmora binary> <artifact folder>
set -euo pipefail
app=$1
artifacts=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/e2e/xsession.sh"
xsession_e2e "$artifacts"
xsession_start

cat >"$work/appcast.xml" <<'FEED'
<?xml version="1.0"?><rss xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel>
<item><title>v</title><sparkle:version>99999</sparkle:version><sparkle:shortVersionString>9.9</sparkle:shortVersionString></item>
</channel></rss>
FEED
# A loopback server on a free port that keeps each request's user agent.
python3 - "$work" >"$work/server.out" 2>&1 <<'PY' &
import http.server, sys, os
work = sys.argv[1]
class Feed(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(os.path.join(work, "agents"), "a") as f:
            f.write(self.headers.get("User-Agent", "") + "\n")
        body = open(os.path.join(work, "appcast.xml"), "rb").read()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
server = http.server.HTTPServer(("127.0.0.1", 0), Feed)
with open(os.path.join(work, "port.tmp"), "w") as f:
    f.write(str(server.server_address[1]))
os.rename(os.path.join(work, "port.tmp"), os.path.join(work, "port"))
server.serve_forever()
PY
xsession_track $!
xsession_wait 20 test -s "$work/port" || fail "the feed server did not start"
port=$(cat "$work/port")

# The loopback feed must be reached directly, whatever proxy the environment names.
xsession_app "$work/home" "$work/app.log" "$work/app.out" "$app" \
  PERCHKIT_UPDATE_FEED="http://127.0.0.1:$port/appcast.xml" no_proxy='*' NO_PROXY='*'
pid=$XSESSION_APP_PID
wait_for_log "$work/app.log" "startup: first paint" 30 || fail "no first paint"
check "the binary maps no Qt Network of its own" \
  bash -c "! grep -q Qt6Network <<<\"\$(readelf -d '$app')\""
wait_for_log "$work/app.log" "update notice: 9.9 (99999) is out" 30 || fail "the newer build was not offered"
check "the feed was asked with the app's user agent" grep -q '^Velmora/' "$work/agents"
check "the client's module was loaded for it" grep -q "velmora-net.so" "/proc/$pid/maps"
check "nothing says the network is unavailable" bash -c "! grep -q 'Network unavailable' '$work/app.log'"
echo "PASS"
