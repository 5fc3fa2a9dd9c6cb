#!/usr/bin/env bash
# The panel opening and closing while a peer never answers: a media player, a tray item, the
# file manager, the calendar server, a child process that ignores signals and an HTTP server
# that sends one byte a second. For each case (and a baseline with no such peer) the app starts
# in a private session bus and X session, the peer is in place from the start, and the pointer
# opens and closes the panel `cycles` times. Prints the frame intervals of the open and close
# animations (from the app's debug log) and the lines the app logged about the peer. The upower
# case is a flooding peer rather than a silent one: python3-dbusmock's upower template on the
# session bus standing in for the system bus, with 20,000 devices (UPOWER_DEVICES) of which 200
# and the display device change in bursts every 250 ms (UPOWER_FLOOD_MS); it also prints the
# app's peak memory.
# Usage: bench/hardening/unresponsive_peers.sh [cycles] [case ...]   (VELMORA_BIN overrides the binary)
#   cases: baseline player tray filemanager calendar child http upower
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../app/session.sh" --on-bus "$@"
cycles=${1:-8}
bench_count cycles "$cycles"
shift || true
cases=("$@")
((${#cases[@]})) || cases=(baseline player tray filemanager calendar child http)
peers=$here/peers.py
watcher_template=$here/../../tests/platform/status_notifier_watcher.py
xsession_start

peer_pids=()
start_peer() { # waits for the peer's "ready"
  local out=$bench_work/peer.$RANDOM
  "$@" >"$out" 2>&1 &
  peer_pids+=($!)
  wait_for_log "$out" ready 15
}
stop_peers() {
  local p
  for p in "${peer_pids[@]}"; do kill -9 "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  peer_pids=()
}

# The intervals in ms between the layout lines from one marker of the log to another.
intervals() {
  frame_stamps "$1" "$2" "$3" | awk 'NR>1{print $1-p} {p=$1}'
}
summary() { # count, median, 95th percentile and largest of numbers on stdin
  sort -n | awk '{a[NR]=$1} END{if(!NR){print "no frames"; exit}
    printf "%d frames, median %d ms, p95 %d ms, max %d ms", NR, a[int((NR+1)/2)], a[int(NR*0.95+0.999)], a[NR]}'
}

run_case() {
  local name=$1 tab=$2
  local log=$bench_work/$name.log out=$bench_work/$name.out
  local -a env=(PERCHKIT_DEBUG_LOG="$log" PERCHKIT_START_EXPANDED=1 PERCHKIT_START_TAB="$tab")
  local path=$PATH
  local -a system_bus=()
  case $name in
    player) start_peer /usr/bin/python3 "$peers" silent org.mpris.MediaPlayer2.silent ;;
    tray)
      # The watcher prints no "ready": it is in place once it answers.
      /usr/bin/python3 -m dbusmock --template "$watcher_template" >"$bench_work/watcher.out" 2>&1 &
      peer_pids+=($!)
      for i in $(seq 100); do gdbus call --session -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \
        -m org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1 && break; sleep 0.1; done
      start_peer /usr/bin/python3 "$peers" silent org.kde.StatusNotifierItem-4242-1
      gdbus call --session -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \
        -m org.freedesktop.DBus.Properties.Set org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems \
        "<['org.kde.StatusNotifierItem-4242-1/StatusNotifierItem']>" >/dev/null ;;
    filemanager) start_peer /usr/bin/python3 "$peers" silent org.freedesktop.FileManager1 ;;
    calendar) start_peer /usr/bin/python3 "$peers" silent org.gnome.evolution.dataserver.Sources5 \
      org.gnome.evolution.dataserver.Calendar8 ;;
    child)
      mkdir -p "$bench_work/bin"
      for tool in gsettings xfconf-query wpctl pactl; do
        printf '#!/bin/sh\nexec /usr/bin/python3 %q stubborn\n' "$peers" >"$bench_work/bin/$tool"
        chmod +x "$bench_work/bin/$tool"
      done
      path=$bench_work/bin:$PATH ;;
    http)
      local port=$((20000 + RANDOM % 20000))
      start_peer /usr/bin/python3 "$peers" trickle "$port"
      # The update feed and a player's artwork both come from it.
      mkdir -p "$bench_work/art"
      start_peer /usr/bin/python3 "$peers" player 30 "$bench_work/art" "http://127.0.0.1:$port"
      env+=(PERCHKIT_UPDATE_FEED="http://127.0.0.1:$port/appcast.xml") ;;
    upower)
      system_bus=(DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS")
      env DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" /usr/bin/python3 -m dbusmock --system \
        --template upower >/dev/null 2>"$bench_work/upower.err" &
      peer_pids+=($!)
      for i in $(seq 100); do gdbus call --session -d org.freedesktop.UPower -o /org/freedesktop/UPower \
        -m org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1 && break; sleep 0.1; done
      local started=$SECONDS
      DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" \
        start_peer /usr/bin/python3 "$peers" upower-flood "${UPOWER_DEVICES:-20000}" "${UPOWER_FLOOD_MS:-250}"
      echo "             upower: ${UPOWER_DEVICES:-20000} devices in place after $((SECONDS - started)) s" ;;
  esac
  # Every case starts from an empty home.
  rm -rf "$HOME"
  xsession_home "$HOME"
  xdotool mousemove 50 850
  env PATH="$path" "${env[@]}" "${system_bus[@]}" "$bench_app" >"$out" 2>&1 &
  local pid=$!
  xsession_track $pid
  wait_for_log "$log" "frames: open size reached" 30
  sleep 1
  local settled_before reached_before
  # The first close leaves the start tab selected for every later open.
  settled_before=$(grep -c "frames: close settled" "$log" || true)
  xdotool mousemove 720 300
  sleep 0.3
  xdotool mousemove 50 850
  for i in $(seq 200); do (( $(grep -c "frames: close settled" "$log" || true) > settled_before )) && break; sleep 0.05; done
  local opens=$bench_work/$name.opens closes=$bench_work/$name.closes
  : >"$opens"; : >"$closes"
  for c in $(seq "$cycles"); do
    local before
    before=$(wc -l <"$log")
    reached_before=$(grep -c "frames: open size reached" "$log" || true)
    # Entering alone opens nothing: the pointer moves on inside the notch, as a hand does.
    xdotool mousemove 720 16
    sleep 0.05
    xdotool mousemove 724 18
    for i in $(seq 200); do (( $(grep -c "frames: open size reached" "$log" || true) > reached_before )) && break; sleep 0.05; done
    sleep 0.4
    settled_before=$(grep -c "frames: close settled" "$log" || true)
    xdotool mousemove 50 850
    for i in $(seq 200); do (( $(grep -c "frames: close settled" "$log" || true) > settled_before )) && break; sleep 0.05; done
    tail -n +"$((before + 1))" "$log" >"$log.cycle"
    intervals "$log.cycle" "frames: open started" "frames: open size reached" >>"$opens"
    intervals "$log.cycle" "frames: close started" "frames: close settled" >>"$closes"
    sleep 0.3
  done
  printf '%-12s open:  %s\n' "$name" "$(summary <"$opens")"
  printf '%-12s close: %s\n' "" "$(summary <"$closes")"
  [[ $name != upower ]] || printf '%-12s peak memory: %s\n' "" "$(awk '/VmHWM/{printf "%d MB", $2/1024}' /proc/$pid/status)"
  kill "$pid" 2>/dev/null || true
  local quit_start
  quit_start=$(date +%s%3N)
  for i in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$pid" 2>/dev/null; then
    echo "             the app did not quit within 10 s of SIGTERM"
    kill -9 "$pid" 2>/dev/null || true
  else
    echo "             quit $(($(date +%s%3N) - quit_start)) ms after SIGTERM"
  fi
  wait "$pid" 2>/dev/null || true
  stop_peers
  if [[ $name != baseline ]]; then
    local pattern
    case $name in
      player) pattern='silent|mpris|media' ;;
      tray) pattern='tray' ;;
      filemanager) pattern='FileManager1|file manager|desktop:' ;;
      calendar) pattern='calendar' ;;
      child) pattern='gsettings|xfconf|wpctl|pactl|launcher|appearance|colou?r scheme' ;;
      http) pattern='update|feed|appcast|reply|artwork' ;;
      upower) pattern='battery|upower|power' ;;
    esac
    grep -ihE "$pattern" "$log" "$out" | grep -v 'frames:' | sed 's/^/             log: /' | head -n 8 || true
  fi
}

echo "Panel open/close while a peer never answers, $cycles cycles each (frame intervals in ms):"
for c in "${cases[@]}"; do
  case $c in
    baseline) run_case baseline dashboard ;;
    player) run_case player music ;;
    tray) run_case tray menuBar ;;
    filemanager) run_case filemanager shelf ;;
    calendar) run_case calendar today ;;
    child) run_case child dashboard ;;
    http) run_case http music ;;
    upower) run_case upower dashboard ;;
    *) echo "unknown case $c" >&2; exit 2 ;;
  esac
done
