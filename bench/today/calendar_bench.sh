#!/bin/bash
# Usage: bench/today/calendar_bench.sh <build dir>. Generates 5,000 events into /tmp, times
# today's list from a folder and from the calendar server (on a private bus), then the idle cost.
set -eu
bench="$1/bench/today/velmora-calendar-bench"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(mktemp -d /tmp/velmora-calbench.XXXXXX)
"$bench" generate-folder "$root/folder"
"$bench" folder "$root/folder"
# Repeat rules that cost much to expand, one folder each: 50 events every second since 1900, and
# rules whose filters make libical walk seconds, minutes or hours that never match.
fixtures=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../tests/today/ical_rules" && pwd)
for rules in every-second-since-1900 costly-filters; do
    mkdir -p "$root/$rules/work"
    cp "$fixtures/$rules.ics" "$root/$rules/work/"
    "$bench" rules "$root/$rules"
done
mkdir -p "$root/home" "$root/config" "$root/cache" "$root/run"
chmod 700 "$root/run"
# The server loads a calendar file placed in its store before it starts.
"$bench" generate-server "$root/data/evolution/calendar/system/calendar.ics"
run_on_bus() {
    env HOME="$root/home" XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data" \
        XDG_CACHE_HOME="$root/cache" XDG_RUNTIME_DIR="$root/run" GSETTINGS_BACKEND=memory \
        bash "$here/../../scripts/e2e/private-bus.sh" --service org.gnome.evolution.dataserver.Sources5 \
        --service org.gnome.evolution.dataserver.Calendar8 -- "$@"
}
run_on_bus "$bench" server
run_on_bus "$bench" idle "$root/folder" 10
# The bus's services have ended with it.
rm -rf "$root"
