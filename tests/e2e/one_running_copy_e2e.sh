#!/usr/bin/env bash
# A second launch on the same display starts no second notch. On a session bus it asks the
# running copy to open its panel and ends with one line; a running copy that does not answer is
# reported, not waited for. Without a session bus the lock in the runtime folder decides. The shelf
# the running copy keeps stays as it was.
# Usage: one_running_copy_e2e.sh <velmora binary> <artifact folder>
set -euo pipefail
app=$1
artifacts=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/e2e/xsession.sh"
xsession_e2e "$artifacts"
home=$work/home
shelf=$home/data/Velmora/shelf.json

run_app() {
  local name=$1; shift
  xsession_app "$home" "$work/$name.log" "$work/$name.out" "$app" "$@"
  eval "${name}_pid=$XSESSION_APP_PID"
}
stop_app() { kill "$1"; wait "$1" 2>/dev/null || true; }

# launch <name> [env arguments]: a launch in the foreground, as from a terminal or the menu;
# its exit status in <name>_rc, its standard error in $work/<name>.err.
launch() {
  local name=$1 rc=0; shift
  (xsession_home "$home" && PERCHKIT_DEBUG_LOG=$work/$name.log exec timeout 30 env "$@" "$app") \
    >"$work/$name.out" 2>"$work/$name.err" || rc=$?
  eval "${name}_rc=$rc"
}
# said <name> <line>: the launch wrote exactly that one line to standard error.
said() { [[ "$(wc -l <"$work/$1.err")" == 1 && "$(cat "$work/$1.err")" == "$2" ]]; }
windows() { xdotool search --name "^$1\$" 2>/dev/null | wc -l; }
one_notch() { [[ "$(windows 'Velmora panel')" == 1 && "$(windows 'Velmora drop zone')" == 1 ]]; }
expands() { grep -c "overlay: expand (second launch)" "$1" || true; }

xsession_start

# Two files on the shelf, put there by a copy that has quit since.
mkdir -p "$work/files"
convert -size 64x48 gradient:orange-purple "$work/files/sunset.png"
run_app setup PERCHKIT_TEST_CONVERT_FILE="$work/files/sunset.png"
wait_for_log "$work/setup.log" "shelf: converted sunset.png" 30 || fail "the shelf was not filled"
stop_app "$setup_pid"
check "the shelf holds two files" test "$(grep -o '"name":"[^"]*"' "$shelf" | sort | tr '\n' ' ')" \
  = '"name":"sunset.jpg" "name":"sunset.png" '
shelf_before=$(sha256sum <"$shelf")

# On the session bus: the second launch opens the running copy's panel and ends.
run_app first
wait_for_log "$work/first.log" "overlay: notch shown" 30 || fail "the first copy did not show its notch"
check "the first copy owns the display" grep -qF "instance: this is the running copy (owns com.halvardon.Velmora.display_" "$work/first.log"
# --help and --version answer and end without a word to the running copy; an unknown option is
# an error of its own.
cli() {
  local rc=0
  (xsession_home "$home" && exec timeout 30 "$app" "$@") >"$work/cli.out" 2>"$work/cli.err" || rc=$?
  cli_rc=$rc
}
cli --version
check "--version prints the version and ends with status 0" \
  test "$cli_rc" = 0 -a -z "$(cat "$work/cli.err")" -a "$(grep -cE '^velmora [0-9]+\.[0-9]+\.[0-9]+$' "$work/cli.out")" = 1
cli --help
check "--help prints the usage and ends with status 0" \
  test "$cli_rc" = 0 -a -z "$(cat "$work/cli.err")" -a "$(head -n1 "$work/cli.out")" = "Usage: velmora [OPTION]..."
cli --no-such-option
check "an unknown option ends with status 2 and says so on standard error" \
  test "$cli_rc" = 2 -a -z "$(cat "$work/cli.out")" -a "$(head -n1 "$work/cli.err")" = "velmora: unknown option '--no-such-option'"

launch second
check "the second launch ends with status 0" test "$second_rc" = 0
check "the second launch says so in one line" said second "Velmora is already running; opened its panel."
wait_for_log "$work/first.log" "overlay: expand (second launch)" 10 || fail "the running copy's panel did not open"
# The running copy takes requests in turn: had one of the three above reached it, it would have
# opened the panel before this one did.
check "none of --version, --help and the unknown option reached the running copy" \
  test "$(expands "$work/first.log")" = 1
check "one notch on the display" one_notch
check "the first copy still runs" kill -0 "$first_pid"
wait_for_log "$work/first.log" "frames: open size reached" 10 || fail "the running copy's panel did not finish opening"
import -window root "$artifacts/second-launch-panel.png"
echo "ok: screenshot at $artifacts/second-launch-panel.png"
read -r r g b <<<"$(pixel "$artifacts/second-launch-panel.png" 720 150)"
check "the open panel is drawn below the notch" test $((r)) -lt 60 -a $((g)) -lt 60 -a $((b)) -lt 60

# A running copy that hangs: the launch gives up after a short wait and says so; the request is
# not lost, the copy opens its panel once it runs again.
xdotool key Escape
wait_for_log "$work/first.log" "overlay: collapse" 10 || fail "the panel did not close"
kill -STOP "$first_pid"
launch stuck
kill -CONT "$first_pid"
check "a launch beside a stuck copy fails" test "$stuck_rc" = 1
check "and says why in one line" said stuck "Velmora is already running but is not answering; quit it and launch again."
check "the stuck copy opens its panel once it runs again" \
  log_wait 10 "$work/first.log" 'overlay: expand (second launch)' -eq 2
check "still one notch" one_notch
stop_app "$first_pid"
check "the shelf is as it was" test "$(sha256sum <"$shelf")" = "$shelf_before"

# Without a session bus the lock decides, also for a launch that has one. No bus listens at the
# address given: with the address unset, libdbus may start a bus of its own for the display.
nobus="DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus"
run_app nobus "$nobus"
wait_for_log "$work/nobus.log" "overlay: notch shown" 30 || fail "the copy without a bus did not show its notch"
check "the lock in the runtime folder is held" grep -qF "instance: this is the running copy (no session bus; lock $home/runtime/velmora-display_" "$work/nobus.log"
launch nobus2 "$nobus"
check "a launch without a bus ends with status 0" test "$nobus2_rc" = 0
check "and one line" said nobus2 "Velmora is already running on this display."
launch onbus
check "a launch on the bus sees the copy off it" test "$onbus_rc" = 0
check "and says so" said onbus "Velmora is already running on this display."
check "one notch without a bus" one_notch
check "the copy without a bus still runs" kill -0 "$nobus_pid"
stop_app "$nobus_pid"
check "the shelf is still as it was" test "$(sha256sum <"$shelf")" = "$shelf_before"
