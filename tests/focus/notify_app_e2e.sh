#!/usr/bin/env bash
# The notification round trip with the whole app: a private X session, a private session bus
# and a mock notification server; the finished block must open the panel on the focus tool.
# Usage: notify_app_e2e.sh <velmora binary>
set -euo pipefail
app=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/e2e/xsession.sh"
trap 'xsession_stop' EXIT
xsession_start
bash "$here/../../scripts/e2e/private-bus.sh" -- /usr/bin/python3 "$here/notify_integration.py" --app "$app" --app-level
