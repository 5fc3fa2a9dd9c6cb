#!/bin/bash
# Runs the UPower tests on a private bus that stands in for both the session and the system bus.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
exec bash "$here/../../scripts/e2e/private-bus.sh" --system -- "$1"
