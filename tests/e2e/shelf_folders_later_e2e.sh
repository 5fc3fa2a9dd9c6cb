#!/usr/bin/env bash
# Folders the desktop makes after the app started, each with a file written within milliseconds:
# GNOME makes ~/Pictures/Screenshots at the first screenshot, a browser makes ~/Downloads at the
# first download. Their first files reach the shelf, and so does the first file of a Downloads
# folder deleted and made again. Prints how long each took, from the folder's making to the log.
# Usage: shelf_folders_later_e2e.sh <velmora binary> <artifact folder>
set -euo pipefail
app=$1
artifacts=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/e2e/xsession.sh"
xsession_e2e "$artifacts"

home=$work/home
mkdir -p "$home/config" "$home/Pictures"
cat >"$home/config/user-dirs.dirs" <<'DIRS'
XDG_DOWNLOAD_DIR="$HOME/Downloads"
XDG_PICTURES_DIR="$HOME/Pictures"
DIRS
shelf=$home/data/Velmora/shelf.json
log=$work/app.log

xsession_start
xsession_app "$home" "$log" "$work/app.out" "$app" LANG=C.UTF-8 LANGUAGE=
wait_for_log "$log" "screenshots: watching $home/Pictures," 10 || fail "the screenshot watcher did not start"
wait_for_log "$log" "downloads: cannot open folder for events" 10 || fail "the downloads watcher did not start"
echo "ok: the watchers start without Downloads and without Pictures/Screenshots"

on_shelf() {
  local i
  for i in $(seq 100); do
    grep -qF "\"name\":\"$1\"" "$shelf" 2>/dev/null && return 0
    scope_nap 0.1
  done
  return 1
}
# figure <what> <start ms> <log text>
figure() {
  echo "figure: $1 $(( $(log_ms "$log" "$3") - $2 )) ms after the folder was made"
}

# The screenshot folder and two captures at once, as the desktop saves them.
convert -size 64x48 gradient:navy-white "$work/capture.png"
shots=$home/Pictures/Screenshots
first="Screenshot from 2026-12-14 10-00-00.png"
second="Screenshot from 2026-12-14 10-00-01.png"
t0=$(now_ms)
mkdir "$shots"
cp "$work/capture.png" "$shots/$first"
cp "$work/capture.png" "$shots/$second"
wait_for_log "$log" "screenshots: added $first" 10 || fail "the first capture in a new Screenshots folder was missed"
wait_for_log "$log" "screenshots: added $second" 10 || fail "the second capture in a new Screenshots folder was missed"
figure "first capture added" "$t0" "screenshots: added $first"
check "the first capture is on the shelf" on_shelf "$first"
check "the second capture is on the shelf" on_shelf "$second"

# Downloads made, and its file written 0.3 s later (as the report that found it missing had it).
t0=$(now_ms)
mkdir "$home/Downloads"
scope_nap 0.3
head -c 300000 /dev/urandom >"$home/Downloads/report.pdf"
wait_for_log "$log" "downloads: finished report.pdf" 10 || fail "the first download in a new Downloads folder was missed"
figure "first download finished" "$t0" "downloads: finished report.pdf"
check "the first download is on the shelf" on_shelf "report.pdf"

# Deleted, then made again with its file at once.
rm -rf "$home/Downloads"
wait_for_log "$log" "downloads: $home/Downloads is gone" 10 || fail "the deleted Downloads folder went unnoticed"
t0=$(now_ms)
mkdir "$home/Downloads"
printf 'zip' >"$home/Downloads/again.zip"
wait_for_log "$log" "downloads: finished again.zip" 10 || fail "the first download in a remade Downloads folder was missed"
figure "first download in the remade folder finished" "$t0" "downloads: finished again.zip"
check "the download in the remade folder is on the shelf" on_shelf "again.zip"
