#!/usr/bin/env bash
# The focus tool in the open panel under a private X session, screenshot and pixel probes.
# Usage: focus_panel_e2e.sh <velmora binary> <screenshot png>
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/e2e/xsession.sh"
trap 'xsession_stop' EXIT
xsession_start
mkdir -p "$(dirname "$2")"
bash "$here/../../scripts/e2e/private-bus.sh" -- /usr/bin/python3 "$here/focus_panel_shot.py" "$1" "$2"
