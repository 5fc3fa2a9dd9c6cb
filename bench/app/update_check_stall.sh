#!/usr/bin/env bash
# The interface thread over the app's first seconds with its update check. The feed is a loopback
# server, over http and over https (a certificate of its own, which the check refuses after the
# handshake, as it would a real feed's that it cannot trust: the work is the same up to there);
# PERCHKIT_UPDATE_FEED also brings the first check forward to a second after the tools are set
# up. A third start points the feed at no valid address, so the same start asks nothing. A ping
# probe asks the app's interface thread to answer every 10 ms from the moment the notch's window
# exists, for the seconds given; the longest answer is the longest stall. The start-up's own
# stalls (the tools set up after the first frame, and what waits for the turn after) come first,
# so the check's is the longest answer to a ping sent in the half second before its answer was
# handled (the request, on loopback, is answered at once once sent). Each answer over 20 ms is
# listed with when its ping was sent, in ms after the app was started.
# As at a user's first check after logging in, the network's libraries are not in memory: before
# each start the network module, the libraries it loads and the TLS plug-ins are dropped from the
# page cache (what another process has mapped stays; VELMORA_BENCH_WARM=1 drops nothing).
# Usage: bench/app/update_check_stall.sh [seconds] [runs]
#   (VELMORA_BIN overrides the app, VELMORA_PING_PROBE the probe)
set -euo pipefail
seconds=${1:-30}
runs=${2:-3}
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
bench_count seconds "$seconds"
bench_count runs "$runs"
probe=${VELMORA_PING_PROBE:-$(dirname "$bench_app")/velmora-ping-probe}
[[ -x "$probe" ]] || probe=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/build/bench/app/velmora-ping-probe
[[ -x "$probe" ]] || { echo "no ping probe (set VELMORA_PING_PROBE)" >&2; exit 1; }

feed=$bench_work/feed
mkdir -p "$feed"
cat >"$feed/appcast.xml" <<'FEED'
<?xml version="1.0"?><rss xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel>
<item><title>v</title><sparkle:version>99999</sparkle:version><sparkle:shortVersionString>9.9</sparkle:shortVersionString></item>
</channel></rss>
FEED
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 \
  -keyout "$feed/key.pem" -out "$feed/cert.pem" >/dev/null 2>&1
# serve <scheme>: the feed on a free loopback port, written to $feed/<scheme>.port.
serve() {
  /usr/bin/python3 - "$feed" "$1" >/dev/null 2>&1 <<'PY' &
import http.server, os, ssl, sys
folder, scheme = sys.argv[1], sys.argv[2]
class Feed(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = open(os.path.join(folder, "appcast.xml"), "rb").read()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Feed)
if scheme == "https":
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem"))
    server.socket = context.wrap_socket(server.socket, server_side=True)
with open(os.path.join(folder, scheme + ".tmp"), "w") as f:
    f.write(str(server.server_address[1]))
os.rename(os.path.join(folder, scheme + ".tmp"), os.path.join(folder, scheme + ".port"))
server.serve_forever()
PY
  xsession_track $!
}
serve http
serve https
xsession_start
for scheme in http https; do
  xsession_wait 20 test -s "$feed/$scheme.port" || { echo "the $scheme feed server did not start" >&2; exit 1; }
done

# The network module, what it links and the TLS plug-ins, out of the page cache.
module=$(dirname "$bench_app")/../lib/velmora/velmora-net.so
cold_files=("$module" $(ldd "$module" 2>/dev/null | awk '$3 ~ /^\// {print $3}')
  /usr/lib/x86_64-linux-gnu/qt6/plugins/tls/*.so $(ldconfig -p | awk '/libssl.so.3|libcrypto.so.3/{print $NF}'))
drop_network_from_memory() {
  [[ "${VELMORA_BENCH_WARM:-}" == 1 ]] && return
  /usr/bin/python3 - "${cold_files[@]}" <<'PY'
import os, sys
for path in sys.argv[1:]:
    try:
        fd = os.open(os.path.realpath(path), os.O_RDONLY)
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
        os.close(fd)
    except OSError:
        pass
PY
}

# run <label> <feed address> <run number>: one start of the app, pinged for the first seconds.
run() {
  local label=$1 address=$2 n=$3 log out start probe_pid pid painted answered shown near
  log=$bench_work/debug-$n.log
  out=$bench_work/ping-$n
  rm -rf "$bench_work/home" "$log"
  xsession_home "$bench_work/home"
  drop_network_from_memory
  start=$(now_ms)
  # The probe waits for the notch's window itself and pings it from the moment it exists.
  VELMORA_PING_LIST_MS=20 "$probe" --name "Velmora panel" "$seconds" 10 >"$out" 2>"$out.slow" &
  probe_pid=$!
  PERCHKIT_DEBUG_LOG=$log PERCHKIT_UPDATE_FEED=$address "$bench_app" >/dev/null 2>&1 &
  pid=$!
  wait "$probe_pid" || true
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  shown=$(log_ms "$log" "overlay: notch shown")
  painted=$(log_ms "$log" "startup: first paint")
  answered=$(log_ms "$log" "update notice: ")
  printf '  %-11s run %d: %s\n' "$label" "$n" "$(cat "$out")"
  printf '    notch shown at %d ms, first paint at %d ms, check answered at %s ms (%s)\n' "$((shown - start))" \
    "$((painted - start))" "$( ((answered >= 0)) && echo $((answered - start)) || echo -)" \
    "$(grep -m1 -o 'update notice: .*' "$log" | cut -c16-70 || echo no check)"
  # The probe lists the long answers with the time of day their pings were sent.
  near=0
  while read -r _ _ ms _ _ _ _ _ _ at; do
    local sent=$(($(ms_of "$at") - start))
    printf '    %s ms answer to the ping sent at %d ms\n' "$ms" "$sent"
    if ((answered >= 0 && sent >= answered - start - 500 && sent <= answered - start)) \
      && awk -v a="$ms" -v b="$near" 'BEGIN{exit !(a > b)}'; then near=$ms; fi
  done <"$out.slow"
  sed -nE 's/.*longest ([0-9.]+) ms.*/\1/p' "$out" >>"$bench_work/longest-$label"
  ((answered < 0)) || echo "$near" >>"$bench_work/near-$label"
}

echo "interface thread over the first $seconds s from the notch's window, $runs runs each (pings every 10 ms)"
for n in $(seq "$runs"); do
  run "http check" "http://127.0.0.1:$(cat "$feed/http.port")/appcast.xml" "$n"
  run "https check" "https://127.0.0.1:$(cat "$feed/https.port")/appcast.xml" "$n"
  run "no check" "not a feed address" "$n"
done
echo "longest answer, each run (ms):"
for label in "http check" "https check" "no check"; do
  printf '  %-11s %s\n' "$label" "$(tr '\n' ' ' <"$bench_work/longest-$label")"
done
echo "longest answer in the half second before the check's answer, each run (ms; 0: none over 20 ms):"
for label in "http check" "https check"; do
  printf '  %-11s %s\n' "$label" "$(tr '\n' ' ' <"$bench_work/near-$label")"
done
