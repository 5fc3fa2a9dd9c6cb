#!/usr/bin/env bash
# Runs an X11 test program (screen time, mileage) in a private Xvfb session with openbox.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/e2e/xsession.sh"
trap xsession_stop EXIT
xsession_start
QT_QPA_PLATFORM=xcb "$1"
