# Sourced by the end-to-end tests: a private X session on a free display.
#   xsession_start [--compositor]   Xvfb 1440x900 with openbox (and xcompmgr); sets DISPLAY;
#                                   XSESSION_WM=icewm (or another) runs that window manager instead;
#                                   XSESSION_SCREEN1=WxHxD gives Xvfb a second X screen;
#                                   XSESSION_MONITORS=2 makes its screen 2880x900, two 1440x900
#                                   monitors side by side (RandR), the left one primary.
#                                   Unless on a private session bus already, one first: a client on
#                                   the display would otherwise start one of the desktop's
#                                   (dbus-x11) or use the desktop's own
#   xsession_start --resizable      the same on Xorg's dummy driver, whose screen RandR can resize
#   xsession_stop                   ends every process started here, and the bus it started; then
#                                   anything else the script started since (scope.sh), which
#                                   also ends once the script has ended, however it ended
#   xsession_home <folder>          exports a private home: HOME=folder, the XDG folders under it
#                                   (runtime folder private), and clears the caller's PERCHKIT_ hooks
#   xsession_app <home> <log> <out> <program> [VAR=value ...]
#                                   runs program in the background in its own private home with
#                                   PERCHKIT_DEBUG_LOG=log and the given variables, output to out;
#                                   tracked, its pid in XSESSION_APP_PID
#   xsession_e2e [artifact folder]  the start of an end-to-end test: a private session bus
#                                   (private-bus.sh) and work, a fresh temporary folder; at exit
#                                   (the EXIT trap) every process started here or on the bus ends
#                                   and work goes, with any mount left under it; the artifact
#                                   folder is made
#   fail <what>                     "FAIL: what", then the work folder's logs and outputs (frame
#                                   lines left out); exits. A test may define its own after sourcing
#   check <what> <command...>       runs the command: "ok: what", or fail "what"
#   wait_for_log <file> <text> [seconds]
#   log_wait <seconds> <file> <text> <comparison> <n> [E]
#                                   waits, at most seconds, until the count of the file's lines
#                                   containing text (E: matching the regular expression)
#                                   compares with n (-gt, -ge, -eq ...); starts no process
#   pixel <png> <x> <y>             prints "r g b" (0-255)
#   shot_until <png> <command...>   screenshots the screen into png until the command holds of it
#                                   (given the file as its last argument), at most 20 s: the
#                                   window manager stacks and the app paints in their own time
#   now_ms                          local time of day in ms, as the debug log writes it
#   control_centre <log> <what>     prints "x y", the centre of the control the app last logged
#                                   as "<what> at x,y wxh"
#   pointer_walk <x> <y> [step px] [interval ms] [xte command...]
#                                   moves the pointer from where it is to x,y in a straight line,
#                                   as a hand does: steps of 5 px every 20 ms unless told, sent
#                                   as a device's motion (XTest, one xte for the whole way, with
#                                   the xte commands given after it, such as "usleep 100000"
#                                   "mouseclick 3", in the same run), which the server reports to
#                                   every client as raw motion, as it does a mouse's (xdotool
#                                   mousemove warps: no device moved)
#   tray_watcher_start <host>       the desktop's tray on the session bus: status-notifier-watcher
#                                   (tracked, its pid in TRAY_WATCHER_PID) and a host registered as
#                                   org.kde.StatusNotifierHost-<host>, standing in for the panel
XSESSION_PIDS=()
XSESSION_OWN_BUS=
source "$(dirname "${BASH_SOURCE[0]}")/private-bus.sh"

xsession_start() {
  local fdfile here
  scope_begin
  if ! private_bus_in_use; then
    private_bus_start || return 1
    XSESSION_OWN_BUS=1
  fi
  fdfile=$(mktemp)
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  # -displayfd lets the server pick a free display, so parallel tests never clash.
  if [[ "${1:-}" == "--resizable" ]]; then
    Xorg -displayfd 3 -noreset -nolisten tcp -config "$here/dummy-xorg.conf" -logfile "$fdfile.log" \
      3>"$fdfile" >/dev/null 2>&1 &
  else
    local size=1440x900 keep=
    # -noreset: the monitors set below outlive the client that set them.
    [[ "${XSESSION_MONITORS:-1}" == 2 ]] && size=2880x900 keep=-noreset
    Xvfb -displayfd 3 -screen 0 ${size}x24 ${XSESSION_SCREEN1:+-screen 1 "$XSESSION_SCREEN1"} -nolisten tcp -wr $keep \
      3>"$fdfile" >/dev/null 2>&1 &
  fi
  XSESSION_PIDS+=($!)
  # A loaded machine (ctest -j8) can take many seconds to start each of these: wait for each
  # by the clock, generously, and say which one never came rather than carry on without it.
  if ! xsession_wait 60 test -s "$fdfile"; then
    echo "xsession: the X server gave no display" >&2
    rm -f "$fdfile" "$fdfile.log"
    return 1
  fi
  export DISPLAY=":$(head -n1 "$fdfile")"
  rm -f "$fdfile" "$fdfile.log"
  [[ "${1:-}" == "--resizable" ]] && xsetroot -solid white
  if [[ "${XSESSION_MONITORS:-1}" == 2 ]]; then
    # Before the window manager starts, which reads the monitors once.
    xrandr --setmonitor '*left' 1440/381x900/238+0+0 screen >/dev/null &&
      xrandr --setmonitor right 1440/381x900/238+1440+0 none >/dev/null ||
      { echo "xsession: the monitors could not be set" >&2; return 1; }
  fi
  if [[ -n "${XSESSION_WM:-}" && "$XSESSION_WM" != openbox ]]; then
    xsession_other_wm "$XSESSION_WM" || return 1
  else
    xsession_openbox || return 1
  fi
  if [[ "${1:-}" == "--compositor" ]]; then
    xcompmgr >/dev/null 2>&1 &
    XSESSION_PIDS+=($!)
    # xcompmgr names the window it makes once it owns the compositing selection.
    xsession_wait 60 xwininfo -name xcompmgr || { echo "xsession: xcompmgr never started" >&2; return 1; }
  fi
}

# Starts openbox and waits until it manages the screen; should it end before, once more.
# What it says goes to the work folder, where a failing test shows it.
xsession_openbox() {
  local attempt out pid
  out=${work:+$work/openbox.out}
  out=${out:-$(mktemp)}
  for attempt in 1 2; do
    openbox >>"$out" 2>&1 &
    pid=$!
    XSESSION_PIDS+=($pid)
    xsession_wait 60 xsession_openbox_up "$pid" && wmctrl -m >/dev/null 2>&1 && { [[ -n "${work:-}" ]] || rm -f "$out"; return 0; }
    echo "xsession: openbox did not come up on $DISPLAY (attempt $attempt):" >&2
    cat "$out" >&2
  done
  [[ -n "${work:-}" ]] || rm -f "$out"
  return 1
}

# Another window manager, waited for until it answers as one.
# One that ends or hangs before it answers is started once more, as openbox is.
xsession_other_wm() {
  command -v "$1" >/dev/null || { echo "xsession: no $1 installed" >&2; return 1; }
  local attempt out pid
  out=${work:+$work/$1.out}
  out=${out:-$(mktemp)}
  for attempt in 1 2; do
    "$1" >>"$out" 2>&1 &
    pid=$!
    XSESSION_PIDS+=($pid)
    xsession_wait 30 xsession_openbox_up "$pid" && kill -0 "$pid" 2>/dev/null && wmctrl -m >/dev/null 2>&1 \
      && { [[ -n "${work:-}" ]] || rm -f "$out"; return 0; }
    echo "xsession: $1 did not come up on $DISPLAY (attempt $attempt):" >&2
    cat "$out" >&2
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  [[ -n "${work:-}" ]] || rm -f "$out"
  return 1
}

# Whether the window manager answers, or the one given has ended (then the wait stops).
xsession_openbox_up() { wmctrl -m || ! kill -0 "$1"; }

# xsession_wait <seconds> <command...>: runs command every 50 ms until it succeeds or time is up;
# after two seconds every 200 ms, so a long wait in each of several tests at once does not starve
# the apps they wait for.
xsession_wait() {
  local deadline=$((EPOCHSECONDS + $1)) polls=0
  shift
  until "$@" >/dev/null 2>&1; do
    ((EPOCHSECONDS < deadline)) || return 1
    if ((++polls < 40)); then scope_nap 0.05; else scope_nap 0.2; fi
  done
}

xsession_track() { XSESSION_PIDS+=("$1"); }

# xsession_client_window <name> <geometry> <xev events> [xev output]: a plain X client (xev),
# managed and shown. A client that the window manager has not taken within 20 s is started again
# (and a window manager that stopped answering, too), at most three times, saying what it saw.
xsession_client_window() {
  local name=$1 geometry=$2 events=$3 out=${4:-${work:-/tmp}/xev-$1.out} attempt pid
  for attempt in 1 2 3; do
    xev -geometry "$geometry" -name "$name" -event "$events" >"$out" 2>&1 &
    pid=$!
    xsession_track $pid
    xsession_wait 20 bash -c "wmctrl -l | grep -q '$name' && xwininfo -name '$name' | grep -q IsViewable" && return 0
    echo "xsession: $name was not managed (attempt $attempt); window manager: $(wmctrl -m 2>&1 | head -1)" >&2
    xwininfo -root -tree 2>&1 | grep -F "$name" >&2 || { echo "xsession: no window named $name:" >&2; cat "$out" >&2; }
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    if ! wmctrl -m >/dev/null 2>&1; then
      [[ -z "${work:-}" || ! -f "$work/openbox.out" ]] || { echo "xsession: openbox said:" >&2; cat "$work/openbox.out" >&2; }
      if [[ -n "${XSESSION_WM:-}" && "$XSESSION_WM" != openbox ]]; then
        xsession_other_wm "$XSESSION_WM" || true
      else
        xsession_openbox || true
      fi
    fi
  done
  return 1
}

# xsession_front_window <name> <class> [xev output]: the window the user is in, a plain X client
# with a class of its own, managed and active; its id in FRONT_WINDOW_ID.
xsession_front_window() {
  local name=$1 class=$2
  xsession_client_window "$name" 300x200+300+300 keyboard "${3:-}" || return 1
  FRONT_WINDOW_ID=$(printf '%d' "$(xwininfo -name "$name" | awk '/Window id/{print $4}')")
  # xev names no class of its own: give it one, as every application's window has.
  xdotool set_window --classname "$name" --class "$class" "$FRONT_WINDOW_ID"
  wmctrl -a "$name"
  xsession_wait 20 bash -c "[[ \$(xdotool getactivewindow) == $FRONT_WINDOW_ID ]]" || {
    echo "xsession: $name never became active" >&2
    return 1
  }
}

xsession_home() {
  local hook
  export HOME=$1 XDG_CONFIG_HOME=$1/config XDG_DATA_HOME=$1/data XDG_CACHE_HOME=$1/cache XDG_RUNTIME_DIR=$1/runtime
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  # A hook left in the caller's environment would change what every run shows.
  for hook in $(compgen -e | grep '^PERCHKIT_' || true); do unset "$hook"; done
}

xsession_app() {
  local home=$1 log=$2 out=$3 program=$4
  shift 4
  (xsession_home "$home" && PERCHKIT_DEBUG_LOG=$log exec env "$@" "$program") >"$out" 2>&1 &
  XSESSION_APP_PID=$!
  xsession_track $XSESSION_APP_PID
}

xsession_e2e() {
  scope_begin
  work=$(mktemp -d)
  [[ -z "${1:-}" ]] || mkdir -p "$1"
  private_bus_in_use || private_bus_start || { rm -rf "$work"; return 1; }
  trap 'xsession_stop; private_bus_stop; xsession_unmount "$work"; rm -rf "$work"' EXIT
}

# Nothing a test started may keep a file system mounted in its folder (a document portal's
# FUSE mount in the runtime folder would make its removal fail): said, and let go.
xsession_unmount() {
  local mount
  for mount in $(awk -v under="$1/" 'index($2, under) == 1 {print $2}' /proc/mounts); do
    echo "xsession: a file system was left mounted at $mount" >&2
    fusermount -u -z "$mount" 2>/dev/null || umount -l "$mount" 2>/dev/null || true
  done
}

fail() {
  local f
  echo "FAIL: $*" >&2
  for f in "$work"/*.log "$work"/*.out; do
    [[ -f "$f" ]] || continue
    echo "--- $f" >&2
    grep -v 'frames:' "$f" >&2 || true
  done
  exit 1
}

check() { local what=$1; shift; "$@" || fail "$what"; echo "ok: $what"; }

xsession_stop() {
  local i running
  # Only children still running: the number of one that has ended may already belong to a
  # process of another test (numbers wrap around quickly while ctest -j8 runs).
  local ending=()
  running=" $(jobs -pr | tr '\n' ' ') "
  for ((i=${#XSESSION_PIDS[@]}-1; i>=0; i--)); do
    [[ "$running" != *" ${XSESSION_PIDS[$i]} "* ]] || ending+=("${XSESSION_PIDS[$i]}")
  done
  # Asked, then made after a while (the app's quit saves first, slowly on a busy machine): a
  # window manager that was being replaced as the display went may never act on the request.
  SCOPE_GRACE=30 scope_end "${ending[@]}"
  for ((i=${#XSESSION_PIDS[@]}-1; i>=0; i--)); do
    wait "${XSESSION_PIDS[$i]}" 2>/dev/null || true
  done
  XSESSION_PIDS=()
  if [[ -n "$XSESSION_OWN_BUS" ]]; then
    private_bus_stop
    XSESSION_OWN_BUS=
  fi
  scope_end_all
}

# log_wait <seconds> <file> <text> <comparison> <n> [E]: waits until the number of the file's
# lines containing text (a fixed string; with E an extended regular expression), as grep -c
# counts them, compares with n as test(1)'s comparison says (-gt, -ge, -eq ...). A look reads
# only what the file gained since the last one, on a descriptor held for the wait, and starts no
# process unless it gained many lines (a process per look costs tens of milliseconds of CPU
# here, and several tests wait at once). A file replaced at its path is read again from its
# start. Counted in looks, not by the clock, as wait_for_log always was (a busy machine stretches
# the wait rather than cut it short): 20 a second for two seconds, then 10 a second. Zero
# seconds: one look. Leaves the count in LOG_COUNT.
log_wait() {
  local seconds=$1 file=$2 text=$3 cmp=$4 n=$5 mode=${6:-F} i fd= count=0 line= last l lines=()
  LOG_COUNT=0
  for ((i = 0; ; i++)); do
    if [[ -n "$fd" && ! "$file" -ef "/proc/$BASHPID/fd/$fd" ]]; then
      exec {fd}<&-
      fd= count=0 line=
    fi
    if [[ -z "$fd" && -r "$file" ]]; then exec {fd}<"$file"; fi
    if [[ -n "$fd" ]]; then
      mapfile -u "$fd" lines
      if ((${#lines[@]})); then
        # A line begun at the last look goes on; one still being written waits for the next.
        lines[0]=$line${lines[0]}
        line=
        if [[ ${lines[-1]} != *$'\n' ]]; then
          line=${lines[-1]}
          unset 'lines[-1]'
        fi
        if ((${#lines[@]} > 500)); then
          count=$((count + $(IFS= && grep -c"$mode" -- "$text" <<<"${lines[*]}" || true)))
        else
          for l in "${lines[@]}"; do
            if [[ $mode == E ]]; then [[ ! ${l%$'\n'} =~ $text ]] || ((++count))
            else [[ $l != *"$text"* ]] || ((++count)); fi
          done
        fi
      fi
      # As grep does, a last line without its newline counts too.
      last=0
      if [[ -n "$line" ]]; then
        if [[ $mode == E ]]; then [[ ! $line =~ $text ]] || last=1; else [[ $line != *"$text"* ]] || last=1; fi
      fi
      LOG_COUNT=$((count + last))
      if [ "$LOG_COUNT" "$cmp" "$n" ]; then
        exec {fd}<&-
        return 0
      fi
    fi
    ((i + 1 < seconds * 20)) || break
    if ((i < 40)); then scope_nap 0.05; else scope_nap 0.1; fi
  done
  [[ -z "$fd" ]] || exec {fd}<&-
  return 1
}

wait_for_log() {
  local file=$1 text=$2 seconds=${3:-10}
  log_wait "$seconds" "$file" "$text" -gt 0 && return 0
  echo "timed out waiting for '$text' in $file" >&2
  return 1
}

pixel() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]" info:
}

shot_until() {
  local file=$1 deadline=$((EPOCHSECONDS + 20))
  shift
  until import -window root "$file" 2>/dev/null && "$@" "$file"; do
    ((EPOCHSECONDS < deadline)) || return 1
    scope_nap 0.1
  done
}

now_ms() {
  local t
  t=$(date +%H:%M:%S.%N)
  ms_of "${t:0:12}"
}

# "HH:MM:SS.mmm" to milliseconds since midnight.
ms_of() {
  local h=${1:0:2} m=${1:3:2} s=${1:6:2} ms=${1:9:3}
  echo $(( (10#$h * 3600 + 10#$m * 60 + 10#$s) * 1000 + 10#$ms ))
}

# frame_stamps <log> <from> <to>: the times, in ms, of the "frames: layout" lines from the first
# line containing <from> to the first line containing <to> after it, taken by their order in the
# log, not by comparing clock times; a run past midnight keeps counting up.
frame_stamps() {
  awk -v from="$2" -v to="$3" '
    !on && index($0, from) { on = 1 }
    on && /frames: layout/ {
      split(substr($1, 1, 12), t, /[:.]/)
      ms = ((t[1] * 60 + t[2]) * 60 + t[3]) * 1000 + t[4]
      if (seen && ms < last) day += 86400000
      last = ms; seen = 1
      print ms + day
    }
    on && index($0, to) { exit }' "$1"
}

control_centre() {
  grep -F -- "$2 at " "$1" | tail -n1 | sed -E 's/.* at (-?[0-9]+),(-?[0-9]+) ([0-9]+)x([0-9]+)$/\1 \2 \3 \4/' |
    awk '{print int($1 + $3 / 2), int($2 + $4 / 2)}'
}

pointer_walk() {
  local x1=$1 y1=$2 step=${3:-5} ms=${4:-20} x0 y0 n i pause args=()
  read -r x0 y0 < <(xdotool getmouselocation --shell | awk -F= '/^X=/{x=$2} /^Y=/{y=$2} END{print x, y}')
  n=$(awk -v dx=$((x1 - x0)) -v dy=$((y1 - y0)) -v s="$step" 'BEGIN { d = sqrt(dx * dx + dy * dy); n = int(d / s); if (n * s < d) n++; print (n < 1 ? 1 : n) }')
  pause=$((ms * 1000))
  for ((i = 1; i <= n; i++)); do
    ((i == 1)) || args+=("usleep $pause")
    args+=("mousemove $((x0 + (x1 - x0) * i / n)) $((y0 + (y1 - y0) * i / n))")
  done
  xte "${args[@]}" "${@:5}"
}

# Time of the first log line containing text, in ms since midnight.
log_ms() {
  local line
  line=$(grep -F -- "$2" "$1" | head -n1)
  [[ -n "$line" ]] || { echo -1; return; }
  ms_of "${line:0:12}"
}

bus_name_owned() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null | grep -q true
}

tray_watcher_start() {
  status-notifier-watcher >/dev/null 2>&1 &
  TRAY_WATCHER_PID=$!
  xsession_track "$TRAY_WATCHER_PID"
  local _
  for _ in $(seq 300); do bus_name_owned org.kde.StatusNotifierWatcher && break; scope_nap 0.1; done
  bus_name_owned org.kde.StatusNotifierWatcher || { echo "no status-notifier-watcher" >&2; return 1; }
  gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
    --method org.kde.StatusNotifierWatcher.RegisterStatusNotifierHost "org.kde.StatusNotifierHost-$1" >/dev/null
}
