# Sourced by the end-to-end tests that drag files onto the notch from velmora-drag-source, a small
# window that starts a drag of the files it was given when pressed and moved in, as a file
# manager's would (drag_source.cpp). It prints what it sees into $work/source.out.
#   drag_source_start <binary> <file...>   starts it (tracked; one started before goes first) and
#                                          waits until the window manager has put it where the
#                                          drag starts; its window in DRAG_SOURCE_ID
#   drag_source_said <line>                whether it printed that line
#   drag_source_begin                      presses in it and moves until its drag has started
#   drag_source_accepted                   whether the window under its drag last said it takes it

drag_source_start() {
  local binary=$1
  shift
  # One at a time: the search below names the window by its title.
  if [[ -n "${DRAG_SOURCE_PID:-}" ]]; then
    kill "$DRAG_SOURCE_PID" 2>/dev/null || true
    wait "$DRAG_SOURCE_PID" 2>/dev/null || true
  fi
  "$binary" "$@" >"$work/source.out" 2>&1 &
  DRAG_SOURCE_PID=$!
  xsession_track $DRAG_SOURCE_PID
  DRAG_SOURCE_ID=$(xdotool search --sync --onlyvisible --name "velmora drag source" | head -n1)
  xsession_wait 20 drag_source_placed || fail "the drag source never came to its place"
}

# Whether the point the drag starts from (300,460) lies inside the drag source.
drag_source_placed() {
  xwininfo -id "$DRAG_SOURCE_ID" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width/{w=$2} /Height/{h=$2}
    END {exit !(x <= 300 && 300 < x + w && y <= 460 && 460 < y + h)}'
}

drag_source_said() { grep -qxF "$1" "$work/source.out"; }

drag_source_accepted() { tail -n1 "$work/source.out" | grep -qxF "drop target: accepts"; }

drag_source_begin() {
  xdotool mousemove 300 460
  xdotool mousedown 1
  xsession_wait 10 drag_source_said pressed || fail "the drag source did not get the press"
  # Small steps, as a hand would move: the drag starts inside the window.
  xdotool mousemove 310 455
  xsession_wait 10 drag_source_said "drag started" || fail "no drag started"
}
