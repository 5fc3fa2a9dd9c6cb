#!/usr/bin/env bash
# A session bus of the test's own. Its only service folder is the test's: nothing installed on
# the machine (portals, keyring, accessibility bus, notification daemons) can be started through
# it, only the services named here, from copies of their files.
#
# Sourced:
#   private_bus_start [bus name ...]  starts dbus-daemon with such a configuration and exports
#                                     DBUS_SESSION_BUS_ADDRESS; each name given is a service
#                                     the machine has that the bus may start
#   private_bus_in_use                whether the session bus is such a bus
#   private_bus_stop                  ends every process that holds this bus's address (started
#                                     by the test or by the bus), waits for them, then the bus
# Whatever the script started after the bus (scope.sh) ends with the script, however it ends.
# As a command:
#   private-bus.sh [--service NAME]... [--system] -- command [argument...]
#                                     runs the command on such a bus (with --system the same bus
#                                     stands in for the system bus too) and exits with its status
PRIVATE_BUS_PID=
PRIVATE_BUS_DIR=
PRIVATE_BUS_ADDRESS=
source "$(dirname "${BASH_SOURCE[0]}")/scope.sh"

# A service file of the machine's that offers the bus name given.
private_bus_service_file() {
  local dir file
  for dir in /usr/local/share/dbus-1/services /usr/share/dbus-1/services; do
    for file in "$dir"/*.service; do
      [[ -f "$file" ]] && grep -qxF "Name=$1" "$file" && { echo "$file"; return 0; }
    done
  done
  return 1
}

private_bus_start() {
  local name file waited
  [[ -z "$PRIVATE_BUS_PID" ]] || return 0
  # The bus, and all that runs on it, ends with the script that started it.
  scope_begin
  # Short, so the socket's path stays within the limit of a unix address.
  PRIVATE_BUS_DIR=$(mktemp -d /tmp/velmora-bus.XXXXXX)
  mkdir -p "$PRIVATE_BUS_DIR/services"
  for name in "$@"; do
    file=$(private_bus_service_file "$name") || { echo "private-bus: no service file for $name" >&2; return 1; }
    cp "$file" "$PRIVATE_BUS_DIR/services/"
  done
  cat >"$PRIVATE_BUS_DIR/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:dir=$PRIVATE_BUS_DIR</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$PRIVATE_BUS_DIR/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
  dbus-daemon --nofork --config-file="$PRIVATE_BUS_DIR/bus.conf" --print-address=3 \
    3>"$PRIVATE_BUS_DIR/address" 2>"$PRIVATE_BUS_DIR/daemon.log" &
  PRIVATE_BUS_PID=$!
  # A loaded machine can take a while to start it: by the clock, generously.
  waited=0
  until [[ -s "$PRIVATE_BUS_DIR/address" ]]; do
    if ! kill -0 "$PRIVATE_BUS_PID" 2>/dev/null || ((waited >= 1200)); then
      echo "private-bus: the bus did not start: $(cat "$PRIVATE_BUS_DIR/daemon.log")" >&2
      return 1
    fi
    scope_nap 0.05
    waited=$((waited + 1))
  done
  PRIVATE_BUS_ADDRESS=$(head -n1 "$PRIVATE_BUS_DIR/address")
  export DBUS_SESSION_BUS_ADDRESS=$PRIVATE_BUS_ADDRESS
  # Tells a script run on this bus that it is a private one (private_bus_in_use).
  export VELMORA_PRIVATE_BUS=$PRIVATE_BUS_ADDRESS
  # GTK programs would start the accessibility bridge on their own.
  export NO_AT_BRIDGE=1
  unset QT_LINUX_ACCESSIBILITY_ALWAYS_ON
}

# Whether the session bus is one of these, started here or by a caller.
private_bus_in_use() {
  [[ -n "$PRIVATE_BUS_PID" || ( -n "${VELMORA_PRIVATE_BUS:-}" && "${DBUS_SESSION_BUS_ADDRESS:-}" == "$VELMORA_PRIVATE_BUS" ) ]]
}

# Processes whose environment names this bus: everything started on it, other than the bus.
private_bus_users() {
  local pid
  [[ -n "$PRIVATE_BUS_DIR" ]] || return 0
  for pid in $(scope_marked "$PRIVATE_BUS_DIR/"); do
    [[ "$pid" == "$PRIVATE_BUS_PID" ]] || echo "$pid"
  done
}

private_bus_stop() {
  [[ -n "$PRIVATE_BUS_PID" ]] || return 0
  # Twice: what the first ones started while ending is caught the second time.
  # shellcheck disable=SC2046
  scope_end $(private_bus_users)
  # shellcheck disable=SC2046
  scope_end $(private_bus_users)
  kill "$PRIVATE_BUS_PID" 2>/dev/null || true
  wait "$PRIVATE_BUS_PID" 2>/dev/null || true
  rm -rf "$PRIVATE_BUS_DIR"
  PRIVATE_BUS_PID=
  PRIVATE_BUS_DIR=
  PRIVATE_BUS_ADDRESS=
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  set -uo pipefail
  services=()
  system=
  while (($#)); do
    case $1 in
      --service) services+=("$2"); shift 2 ;;
      --system) system=1; shift ;;
      --) shift; break ;;
      *) break ;;
    esac
  done
  (($#)) || { echo "usage: private-bus.sh [--service NAME]... [--system] -- command [argument...]" >&2; exit 2; }
  private_bus_start "${services[@]}" || exit 1
  [[ -z "$system" ]] || export DBUS_SYSTEM_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS
  trap 'private_bus_stop; scope_end_all' EXIT
  trap 'exit 143' TERM
  trap 'exit 130' INT
  "$@"
  status=$?
  exit $status
fi
