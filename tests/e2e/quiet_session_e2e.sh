#!/usr/bin/env bash
# A normal session says each thing once on the error output: files dropped on the notch twice,
# the keyboard passed round and round between windows with and without a desktop entry, no
# network (the update check finds nothing there), no tray, no calendar server (the private bus
# offers none), a focus block whose sound has no sound device to play on, a mail link with no
# mail program, the Calculator and Music pages fading into each other. No line of the app's
# stderr comes twice, none is ALSA's, a handler's or Qt's painter complaining, and the debug log
# writes one "frames: layout" line per frame. The window in front at start, whose
# entry is read while the app starts, is one screen-time row, under its entry's id.
# Usage: quiet_session_e2e.sh <velmora binary> <artifact folder> <drag source binary>
set -euo pipefail
app=$1
artifacts=$2
drag_source=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/e2e/xsession.sh"
source "$here/drag_source.sh"
xsession_e2e "$artifacts"

home=$work/home
log=$work/app.log
mkdir -p "$home/Downloads" "$home/data/applications" "$work/files" "$home/config/Velmora"
# Ctrl+Alt = 4096 + 2048; keysyms: c 99, m 109.
cat >"$home/config/Velmora/defaults.json" <<'JSON'
{"toolShortcuts": {
  "calc": {"keyCode": 99, "modifiers": 6144, "display": "Ctrl+Alt+C"},
  "music": {"keyCode": 109, "modifiers": 6144, "display": "Ctrl+Alt+M"}
}}
JSON
# One of the three windows' classes has an entry of the user's; the others have none.
cat >"$home/data/applications/org.example.Alpha.desktop" <<'EOF'
[Desktop Entry]
Type=Application
Name=Alpha Editor
Exec=alpha-editor
StartupWMClass=AlphaApp
EOF

files=("$work/files/Quarterly report.pdf" "$work/files/sunset.png" "$work/files/notes.txt" "$work/files/budget.ods"
  "$work/files/song.mp3" "$work/files/archive.zip")
echo "pdf" >"${files[0]}"
convert -size 320x200 gradient:orange-purple "${files[1]}"
for f in "${files[@]:2}"; do echo "data" >"$f"; done

xsession_start

# window <name> <class> <geometry>: a plain client with a class of its own, out of the drags' way.
declare -A window_id
window() {
  xsession_client_window "$1" "$3" keyboard || fail "the window manager never managed $1"
  window_id[$1]=$(printf '%d' "$(xwininfo -name "$1" | awk '/Window id/{print $4}')")
  xdotool set_window --classname "$1" --class "$2" "${window_id[$1]}"
}
active() { [[ "$(xdotool getactivewindow 2>/dev/null)" == "${window_id[$1]}" ]]; }
activate() {
  wmctrl -a "$1"
  xsession_wait 10 active "$1" || fail "$1 never became active"
}
window beta BetaTool 300x200+900+560
window gamma GammaTool 300x200+1000+620
window alpha AlphaApp 300x200+1100+680
activate alpha

# A focus block of two seconds, and the settings on their General page.
xsession_app "$home" "$log" "$work/app.out" "$app" PERCHKIT_UPDATE_FEED=http://127.0.0.1:9/appcast.xml \
  PERCHKIT_POMODORO_TEST=2 PERCHKIT_OPEN_SETTINGS=general
wait_for_log "$log" "overlay: notch shown" 30 || fail "the notch never showed"
wait_for_log "$log" "downloads: watching" 10 || fail "the downloads watcher did not start"
xsession_wait 10 grep -qE "screen time: front (named )?org.example.Alpha" "$log" || fail "the window in front at start was not named"

count() { grep -cF -- "$1" "$log" || true; }

# walk_to <x> <y>: the pointer there in small steps, as a hand moves it.
walk_to() {
  local x y tx=$1 ty=$2 steps i
  eval "$(xdotool getmouselocation --shell | grep -E '^[XY]=')"
  x=$X y=$Y
  steps=$(( ( (tx > x ? tx - x : x - tx) + (ty > y ? ty - y : y - ty) ) / 30 + 1 ))
  for i in $(seq "$steps"); do
    xdotool mousemove $(( x + (tx - x) * i / steps )) $(( y + (ty - y) * i / steps ))
    scope_nap 0.01
  done
}

# The block ends with its sound, on a machine with no sound device.
wait_for_log "$log" "pomodoro: work block done" 20 || fail "the focus block did not end"
wait_for_log "$log" "sound: complete not played" 10 || fail "the block's sound was not tried"
echo "ok: the block's sound was tried with no sound device"

# The support address on the General page: a mail link, and no mail program on this machine.
wait_for_log "$log" "settings: support mail at " 15 || fail "the app never said where the support address is"
# shellcheck disable=SC2046
walk_to $(control_centre "$log" "settings: support mail")
scope_nap 0.3
xdotool click 1
wait_for_log "$log" "desktop: no application opens a mail link" 15 || fail "the mail link's missing handler was not seen"
wmctrl -c "Velmora Settings"
echo "ok: a mail link with no mail program"
# wait_more <text> <n>: until the log holds text more than n times.
wait_more() { log_wait 10 "$log" "$1" -gt "$2"; }

# The keyboard round and round: the app names each window as it comes.
for round in $(seq 6); do
  for name in beta gamma alpha; do
    before=$(count "screen time: front ")
    activate "$name"
    wait_more "screen time: front " "$before" || fail "the app did not follow the keyboard to $name (round $round)"
  done
done
echo "ok: 18 changes of the window in front followed"

# drop <files...>: dragged from a window of their own onto the notch, and shelved.
drops=0
drop() {
  local shelved icons collapses
  drops=$((drops + 1))
  icons=$(count "icons: ")
  collapses=$(count "overlay: collapse")
  drag_source_start "$drag_source" "$@"
  drag_source_begin
  for xy in "600 300" "680 120" "710 40" "715 20"; do
    xdotool mousemove $xy
  done
  xsession_wait 10 drag_source_accepted || fail "the notch did not accept drag $drops"
  xdotool mouseup 1
  xsession_wait 10 drag_source_said "drag ended: accepted" || fail "drop $drops was not taken"
  shelved=$home/data/Velmora/shelf.json
  for f in "$@"; do
    xsession_wait 10 grep -qF "\"name\":\"$(basename "$f")\"" "$shelved" || fail "$(basename "$f") is not on the shelf"
  done
  # The shelf page shows the new tiles, painted while their icons come from the theme.
  wait_more "icons: " "$icons" || fail "no icon came for the tiles of drop $drops"
  xdotool mousemove 500 820
  wait_more "overlay: collapse" "$collapses" || fail "the panel did not close after drop $drops"
}
drop "${files[@]:0:4}"
drop "${files[@]:4}"
echo "ok: two drops shelved six files"

# Once more round the windows, after the drops; the update check has had its answer.
for name in beta gamma alpha; do activate "$name"; done
wait_for_log "$log" "update notice: check failed" 10 || fail "the update check never ended"

# Calculator and Music by their shortcuts, each page fading into the other while the panel is
# open, then the panel closed.
tool() {
  local fired
  fired=$(count "shortcuts: fired $2")
  xdotool key "$1"
  wait_more "shortcuts: fired $2" "$fired" || fail "$1 did not open $2"
}
opened=$(count "frames: open size reached")
tool ctrl+alt+c calc
wait_more "frames: open size reached" "$opened" || fail "the panel did not open on the calculator"
for round in 1 2; do
  tool ctrl+alt+m music
  scope_nap 0.5
  tool ctrl+alt+c calc
  scope_nap 0.5
done
closed=$(count "frames: close settled")
xdotool key Escape
wait_more "frames: close settled" "$closed" || fail "the panel did not close"
echo "ok: Calculator and Music shown in turn"

kill -TERM "$XSESSION_APP_PID"
wait "$XSESSION_APP_PID" 2>/dev/null || true
wait_for_log "$log" "quit: every store saved" 10 || fail "the app did not save at quit"

cp "$work/app.out" "$artifacts/quiet-session.stderr"
echo "stderr: $(wc -l <"$work/app.out") lines, $(sort -u "$work/app.out" | wc -l) distinct (in $artifacts/quiet-session.stderr)"
repeated=$(sort "$work/app.out" | uniq -c | awk '$1 > 1' | sort -rn)
if [[ -n "$repeated" ]]; then
  echo "$repeated" >&2
  fail "lines repeated on stderr"
fi
echo "ok: no line of stderr comes twice"
out=$work/app.out
check "the missing sound device is said in one line" test "$(grep -c 'sound: ' "$out")" -eq 1
check "and in the app's words only" bash -c "! grep -q '^ALSA lib' '$out'"
check "the missing mail program is said in one line" \
  test "$(grep -c 'desktop: no application is set to open mail links' "$out")" -eq 1
check "the handler's own lines stay off the terminal" bash -c "! grep -qE 'xdg-open|xdg-email' '$out'"
check "no painter complains" bash -c "! grep -qF 'QPainter::begin' '$out'"

# One "frames: layout" line per frame: two lines of one tick share their time stamp.
stamps=$(frame_stamps "$log" "frames: open started" "frames: close settled")
check "the log has frames of the panel opening" test "$(wc -l <<<"$stamps")" -ge 5
doubled=$(awk 'NR > 1 && $1 - last < 1 { n++ } { last = $1 } END { print n + 0 }' <<<"$stamps")
check "no frame is written twice ($doubled were)" test "$doubled" -eq 0

day=$(ls "$home/data/Velmora/screentime/"*.json | head -n1)
check "the window in front at start is timed under its entry" grep -qF '"org.example.Alpha"' "$day"
check "and never under its class" bash -c "! grep -qi 'wmclass:alphaapp' '$day'"
check "the windows without an entry are timed under their classes" grep -qF '"wmclass:betatool"' "$day"
