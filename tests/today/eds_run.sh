#!/bin/bash
# Runs the calendar-server tests on a private session bus. HOME and the XDG folders are set
# before the bus starts: the services it activates inherit the bus's environment, not ours.
# Exit 77 (skipped) when the calendar server is not installed.
set -u
binary="$1"
if [ ! -x /usr/libexec/evolution-source-registry ] || [ ! -x /usr/libexec/evolution-calendar-factory ] \
    || ! command -v dbus-run-session >/dev/null 2>&1; then
    echo "calendar server not installed: skipping"
    exit 77
fi
root=$(mktemp -d /tmp/velmora-eds.XXXXXX)
mkdir -p "$root/home" "$root/config" "$root/data" "$root/cache" "$root/run"
chmod 700 "$root/run"
env HOME="$root/home" XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data" \
    XDG_CACHE_HOME="$root/cache" XDG_RUNTIME_DIR="$root/run" GSETTINGS_BACKEND=memory \
    dbus-run-session -- "$binary" --gtest_filter='CalendarServer.*' 2> >(grep -v 'Failed to set fd limit' >&2)
status=$?
# A bus that offers no calendar server at all.
mkdir -p "$root/empty"
cat > "$root/bus.conf" <<CONF
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=$root</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$root/empty</servicedir>
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
CONF
if [ $status -eq 0 ]; then
    env HOME="$root/home" XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data" \
        XDG_CACHE_HOME="$root/cache" XDG_RUNTIME_DIR="$root/run" GSETTINGS_BACKEND=memory \
        dbus-run-session --config-file="$root/bus.conf" -- "$binary" --gtest_filter='NoCalendarServer.*' \
        2> >(grep -v 'Failed to set fd limit' >&2)
    status=$?
fi
# The services leave a few seconds after the bus ends; remove their folders after them.
( sleep 6; rm -rf "$root" ) >/dev/null 2>&1 &
exit $status
