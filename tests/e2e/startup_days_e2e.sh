#!/usr/bin/env bash
# The app started with the clock on the days when its start-up checks do more: a Monday at 09:30
# (the weekly recap is due), the 1st of a month (the monthly one), a minute before midnight on a
# Sunday, and across a change to and from summer time; each on an empty home and on a home with a
# week of history. Each start must stay up, and hovering must open the panel.
# Usage: startup_days_e2e.sh <velmora binary> <artifact folder>
set -euo pipefail
app=$1
artifacts=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/e2e/xsession.sh"
xsession_e2e "$artifacts"

faketime_lib=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -n1)
[[ -n "$faketime_lib" ]] || fail "libfaketime is not installed"

# A week of recap history and screen time before the given day.
seed_week() {
  local home=$1 day=$2
  python3 - "$home/data/Velmora" "$day" <<'PY'
import datetime, json, os, sys
folder, day = sys.argv[1], datetime.date.fromisoformat(sys.argv[2])
os.makedirs(folder + "/screentime", exist_ok=True)
days = {}
for back in range(1, 8):
    d = day - datetime.timedelta(days=back)
    days[d.isoformat()] = {"focusBlocks": 2, "focusMinutes": 50, "meetingsJoined": 1, "aiTokens": 1200}
    json.dump({"wmclass:xterm": {"name": "XTerm", "seconds": 3600}},
              open(f"{folder}/screentime/{d.isoformat()}.json", "w"))
since = datetime.datetime.combine(day - datetime.timedelta(days=30), datetime.time())
epoch2001 = datetime.datetime(2001, 1, 1)
json.dump({"days": days, "trackingSince": (since - epoch2001).total_seconds()},
          open(folder + "/wrapped-history.json", "w"))
PY
}

xsession_start

# name, time zone, faked start, what the log must say once the areas are set up
cases=(
  "monday|UTC|2026-12-14 09:30:00|wrapped: announced lastWeek"
  "first|UTC|2027-02-01 10:00:00|wrapped: announced lastMonth"
  "sunday-midnight|UTC|2026-12-13 23:59:00|"
  "dst-spring|Europe/Berlin|2027-03-28 01:59:40|"
  "dst-autumn|Europe/Berlin|2026-10-25 02:59:40|"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name zone start expect <<<"$entry"
  for home_kind in empty week; do
    run=$name-$home_kind
    home=$work/$run
    log=$work/$run.log
    mkdir -p "$home"
    [[ $home_kind == week ]] && seed_week "$home" "${start:0:10}"
    xsession_app "$home" "$log" "$work/$run.out" "$app" TZ="$zone" LD_PRELOAD="$faketime_lib" \
      FAKETIME="@$start" FAKETIME_DONT_FAKE_MONOTONIC=1 FAKETIME_DONT_RESET=1
    pid=$XSESSION_APP_PID
    wait_for_log "$log" "overlay: notch shown" 30 || fail "$run: the notch never showed"
    wait_for_log "$log" "startup: first paint" 30 || fail "$run: the tools were never set up"
    # The recap reminders' first check runs as the tools are set up.
    if [[ $home_kind == week && -n "$expect" ]]; then
      wait_for_log "$log" "$expect" 20 || fail "$run: no '$expect'"
    fi
    xdotool mousemove 720 16
    wait_for_log "$log" "overlay: expand" 20 || fail "$run: hovering did not open the panel"
    wait_for_log "$log" "frames: open size reached" 20 || fail "$run: the panel did not finish opening"
    xdotool mousemove 700 600
    # Open and closed again on that day: every tool's page was built and taken down.
    wait_for_log "$log" "overlay: collapse (mouse left)" 20 || fail "$run: leaving did not close the panel"
    wait_for_log "$log" "frames: close settled" 20 || fail "$run: the panel did not finish closing"
    check "$run: still running" kill -0 "$pid"
    kill "$pid"
    status=0
    wait "$pid" 2>/dev/null || status=$?
    check "$run: quit cleanly (status $status)" test "$status" -eq 0
  done
done
echo PASS
