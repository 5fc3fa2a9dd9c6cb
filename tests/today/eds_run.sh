#!/bin/bash
# Runs the calendar-server tests on a private session bus that can start the calendar server's
# services and nothing else of the machine's. HOME and the XDG folders are set before the bus
# starts: the services it activates inherit the bus's environment, not ours.
# Exit 77 (skipped) when the calendar server is not installed.
set -u
binary="$1"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
bus="$here/../../scripts/e2e/private-bus.sh"
if [ ! -x /usr/libexec/evolution-source-registry ] || [ ! -x /usr/libexec/evolution-calendar-factory ]; then
    echo "calendar server not installed: skipping"
    exit 77
fi
root=$(mktemp -d /tmp/velmora-eds.XXXXXX)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/home" "$root/config" "$root/data" "$root/cache" "$root/run"
chmod 700 "$root/run"
# The wrapper ends the services the bus started, and waits for them, before it returns.
run() {
    env HOME="$root/home" XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data" \
        XDG_CACHE_HOME="$root/cache" XDG_RUNTIME_DIR="$root/run" GSETTINGS_BACKEND=memory \
        bash "$bus" "$@"
}
run --service org.gnome.evolution.dataserver.Sources5 --service org.gnome.evolution.dataserver.Calendar8 \
    -- "$binary" --gtest_filter='CalendarServer.*'
status=$?
# A bus that offers no calendar server at all.
if [ $status -eq 0 ]; then
    run -- "$binary" --gtest_filter='NoCalendarServer.*'
    status=$?
fi
exit $status
