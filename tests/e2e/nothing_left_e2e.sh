#!/usr/bin/env bash
# Nothing a test starts outlives it, however it ends. Each case runs something that starts
# long-lived processes (a test binary's own bus, a private bus, an X session with its window
# manager, a daemon that left its parent at once, the thread-sanitizer runner's binaries), ends
# it by a signal while they run, and then finds none of them: every process is found by a mark
# this test put in the environment of the one it started, which all of them inherit.
# Usage: nothing_left_e2e.sh <platform_session_bus_tests binary>
set -euo pipefail
bus_test=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
scripts=$here/../../scripts
work=$(mktemp -d /tmp/velmora-left.XXXXXX)
trap 'rm -rf "$work"' EXIT
# An aborted binary writes no core file.
ulimit -c 0

# The processes carrying the mark, as "pid name", zombies left out (they hold nothing).
marked() {
  local file pid state
  for file in $(grep -lsF -- "$1" /proc/[0-9]*/environ 2>/dev/null || true); do
    pid=${file#/proc/}
    pid=${pid%/environ}
    state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null) || continue
    [[ -n "$state" && "$state" != Z ]] && echo "$pid $(cat "/proc/$pid/comm" 2>/dev/null)"
  done
}

# until_true <seconds> <command...>
until_true() {
  local deadline=$((EPOCHSECONDS + $1))
  shift
  until "$@"; do
    ((EPOCHSECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# A dbus-daemon runs below the process given (looked up through the process tree: quick
# enough to catch a test's bus, which lives for a second or less).
bus_up() {
  local pid
  for pid in $(cat /proc/"$1"/task/*/children 2>/dev/null); do
    [[ "$(cat "/proc/$pid/comm" 2>/dev/null)" == dbus-daemon ]] || bus_up "$pid" || continue
    return 0
  done
  return 1
}
said_ready() { grep -qx ready "$1"; }
none_left() { [[ -z "$(marked "$1")" ]]; }

# The binary as scripts/tsan.sh finds it, in a build folder of its own.
tsan_build=$work/tsan-build
mkdir -p "$tsan_build/tests"
cp "$bus_test" "$tsan_build/tests/platform_session_bus_tests"

# What each case runs, until it says "ready" (or its bus is up), then ends by the signal.
xsession_case='source "$1/e2e/xsession.sh"; xsession_e2e; xsession_start
  setsid -f sleep 300
  sleep 300 >/dev/null &
  echo ready; sleep 300; true'
bus_case='setsid -f sleep 300; /usr/bin/python3 -c "import time; time.sleep(300)" & echo ready; sleep 300'

failed=0
run_case() {
  local what=$1 signal=$2 kind=$3 mark=velmora-left-$RANDOM$RANDOM root out=$work/$RANDOM.out
  case $kind in
    binary)
      env VELMORA_LEFT_MARK="$mark" "$bus_test" --gtest_filter='DesktopSessionBusTest.*' --gtest_repeat=-1 \
        >"$out" 2>&1 &
      ;;
    tsan)
      # The binary repeats its bus tests until it is ended (GoogleTest reads these too).
      env VELMORA_LEFT_MARK="$mark" TSAN_BUILD_DIR="$tsan_build" GTEST_FILTER='DesktopSessionBusTest.*' \
        GTEST_REPEAT=-1 bash "$scripts/tsan.sh" --no-build platform_session_bus_tests >"$out" 2>&1 &
      ;;
    bus)
      env VELMORA_LEFT_MARK="$mark" bash "$scripts/e2e/private-bus.sh" -- bash -c "$bus_case" >"$out" 2>&1 &
      ;;
    xsession)
      env VELMORA_LEFT_MARK="$mark" bash -c "$xsession_case" xsession "$scripts" >"$out" 2>&1 &
      ;;
  esac
  root=$!
  local up=(said_ready "$out")
  [[ $kind == binary || $kind == tsan ]] && up=(bus_up "$root")
  if ! until_true 60 "${up[@]}"; then
    echo "FAIL: $what: never started its processes" >&2
    cat "$out" >&2
    failed=1
  else
    if [[ $kind == binary ]]; then
      # Held still while its own bus runs, so the bus is there when it dies.
      kill -STOP "$root"
      until bus_up "$root"; do
        kill -CONT "$root"
        until_true 30 bus_up "$root" || break
        kill -STOP "$root"
      done
    fi
    local before
    before=$(marked "$mark" | wc -l)
    kill "-$signal" "$root"
    [[ $signal == KILL ]] || kill -CONT "$root" 2>/dev/null || true
    if until_true 30 none_left "$mark"; then
      echo "ok: $what: none of the $before processes left"
    else
      echo "FAIL: $what: left running after SIG$signal:" >&2
      marked "$mark" >&2
      failed=1
    fi
  fi
  # Whatever happened above, this test leaves nothing either.
  # shellcheck disable=SC2046
  kill -KILL $(marked "$mark" | cut -d' ' -f1) 2>/dev/null || true
  wait "$root" 2>/dev/null || true
}

run_case "a test binary killed while its bus runs" KILL binary
run_case "a test binary that aborts while its bus runs" ABRT binary
run_case "the thread-sanitizer runner killed during a binary" KILL tsan
run_case "a private bus with a daemon that left its parent, killed" KILL bus
run_case "an X session with a daemon that left its parent, killed" KILL xsession
run_case "an X session with a daemon that left its parent, ended" TERM xsession
exit $failed
