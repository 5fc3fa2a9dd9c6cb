#!/bin/bash
# Runs the UPower tests on a private bus that stands in for both the session and the system bus.
set -euo pipefail
binary=$1
exec dbus-run-session -- bash -c 'export DBUS_SYSTEM_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS; exec "$0"' "$binary" \
    2> >(grep -v 'Failed to set fd limit' >&2)
