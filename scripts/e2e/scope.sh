#!/usr/bin/env bash
# Nothing a test script starts outlives it, however the script ends: its EXIT trap, a signal,
# SIGKILL, ctest's timeout. Every process started after scope_begin carries the script's mark in
# its environment (and so does whatever that process starts: a daemon that forked away, a
# service the bus activated), which finds it where its parent is not known any more.
#
# Sourced:
#   scope_begin           marks this shell's environment and starts a watcher outside the
#                         script's process tree (a timeout's kill of the tree does not reach
#                         it) that ends every marked process once the script has ended
#   scope_processes       prints the marked processes other than this shell and its subshells
#   scope_end_all         ends them and waits for them (an EXIT trap calls it last)
#   scope_end <pid...>    asks them to end, waits up to SCOPE_GRACE seconds (5), then makes them
#   scope_nap <seconds>   a pause that starts no process
# As a command (the watcher):
#   scope.sh <pid> <start time> <mark>
SCOPE_MARK=

# A pause that starts no process: read times out on a pipe that nobody writes to. Tests poll many
# times a second, several tests at once, and a sleep per poll is a process each time.
exec {SCOPE_NAP_FD}<> <(:)
scope_nap() { read -rt "$1" -u "$SCOPE_NAP_FD" || true; }

# scope_running <pid> [start time]: whether the process runs (not a zombie) and, given a start
# time (its stat's 22nd field), is the one that started then: a number reused by another process
# does not match. Sets SCOPE_START to its start time. No subshell: the watcher and every wait
# call it many times.
scope_running() {
  local stat fields
  SCOPE_START=
  read -r stat 2>/dev/null <"/proc/$1/stat" || return 1
  read -ra fields <<<"${stat##*) }"
  [[ "${fields[0]}" != Z ]] || return 1
  SCOPE_START=${fields[19]}
  [[ -z "${2:-}" || "$SCOPE_START" == "$2" ]]
}

# Processes whose environment carries the mark, other than this shell and its subshells (they
# share its environment) and the search itself (gone by the time it is read).
scope_marked() {
  local listing file pid
  listing=$(grep -lsF -- "$1" /proc/[0-9]*/environ 2>/dev/null || true)
  for file in $listing; do
    pid=${file#/proc/}
    pid=${pid%/environ}
    [[ "$pid" == "$$" || "$pid" == "$BASHPID" ]] && continue
    scope_running "$pid" && echo "$pid"
  done
}

scope_end() {
  local pid alive waited=0
  (($#)) || return 0
  kill "$@" 2>/dev/null || true
  while ((waited < ${SCOPE_GRACE:-5} * 20)); do
    alive=
    for pid in "$@"; do scope_running "$pid" && alive=1; done
    [[ -n "$alive" ]] || return 0
    scope_nap 0.05
    waited=$((waited + 1))
  done
  kill -KILL "$@" 2>/dev/null || true
}

scope_processes() {
  [[ -z "$SCOPE_MARK" ]] || scope_marked "$SCOPE_MARK"
}

scope_end_all() {
  [[ -n "$SCOPE_MARK" ]] || return 0
  # Twice: what the first ones started while ending is caught the second time.
  # shellcheck disable=SC2046
  scope_end $(scope_marked "$SCOPE_MARK")
  # shellcheck disable=SC2046
  scope_end $(scope_marked "$SCOPE_MARK")
}

scope_begin() {
  local start here
  [[ -z "$SCOPE_MARK" ]] || return 0
  scope_running $$
  start=$SCOPE_START
  SCOPE_MARK="scope:$$:$start:$RANDOM$RANDOM;"
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  # Carrying no mark, so no sweep counts it; in a session of its own, with no parent in the
  # script's tree and nothing of the test's output held open.
  (env -u VELMORA_SCOPES setsid bash "$here/scope.sh" $$ "$start" "$SCOPE_MARK" </dev/null >/dev/null 2>&1 &)
  # Appended: a script run by another marked one is found by either's mark.
  export VELMORA_SCOPES="${VELMORA_SCOPES:-}$SCOPE_MARK"
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  (($# == 3)) || { echo "usage: scope.sh <pid> <start time> <mark>" >&2; exit 2; }
  # By the clock: a script's end is not an event another process can wait for.
  while scope_running "$1" "$2"; do scope_nap 0.2; done
  SCOPE_MARK=$3
  scope_end_all
fi
