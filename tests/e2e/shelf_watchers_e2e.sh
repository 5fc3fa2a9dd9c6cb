#!/usr/bin/env bash
# What the shelf's folder watchers bring on a real desktop session:
#  - on a German desktop (LANG and LC_MESSAGES de_DE.UTF-8, Pictures named "Bilder"), a capture
#    saved into "Bilder/Bildschirmfotos" under the desktop's German name reaches the shelf;
#  - a download written in place under its final name, slowly, as command-line downloaders do,
#    is announced only after its writer has closed it, never while a pause holds its size still.
# Usage: shelf_watchers_e2e.sh <velmora binary> <artifact folder>
set -euo pipefail
app=$1
artifacts=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/e2e/xsession.sh"
xsession_e2e "$artifacts"

home=$work/home
mkdir -p "$home/config" "$home/Downloads" "$home/Bilder/Bildschirmfotos"
cat >"$home/config/user-dirs.dirs" <<'DIRS'
XDG_DOWNLOAD_DIR="$HOME/Downloads"
XDG_PICTURES_DIR="$HOME/Bilder"
DIRS
shelf=$home/data/Velmora/shelf.json

xsession_start
xsession_app "$home" "$work/app.log" "$work/app.out" "$app" LANG=de_DE.UTF-8 LC_MESSAGES=de_DE.UTF-8 LANGUAGE=
wait_for_log "$work/app.log" "screenshots: watching $home/Bilder/Bildschirmfotos" 10 \
  || fail "the German screenshot folder is not watched"
wait_for_log "$work/app.log" "downloads: watching" 10 || fail "the downloads watcher did not start"
echo "ok: the watchers start"

# A capture as the German desktop names it.
shot="Bildschirmfoto vom 2026-12-13 21-40-00.png"
convert -size 64x48 gradient:navy-white "$work/capture.png"
cp "$work/capture.png" "$home/Bilder/Bildschirmfotos/$shot"
wait_for_log "$work/app.log" "screenshots: added $shot" 10 || fail "the German capture did not reach the shelf"
for i in $(seq 50); do
  grep -qF "\"name\":\"$shot\"" "$shelf" 2>/dev/null && break
  scope_nap 0.1
done
check "the German capture is on the shelf" grep -qF "\"name\":\"$shot\"" "$shelf"

# A slow writer: 1 MB, then a 2.5 s pause with the file open and its size still, five times.
# At the end of each pause it looks whether the app has announced the file yet.
download=$home/Downloads/image.iso
python3 - "$download" "$work/app.log" "$work/early" <<'PY' &
import sys, time
path, log, early = sys.argv[1:4]
def announced():
    try:
        with open(log, encoding="utf-8", errors="replace") as f:
            return "downloads: finished image.iso" in f.read()
    except OSError:
        return False
with open(path, "wb") as f:
    for _ in range(5):
        f.write(b"\0" * 1024 * 1024)
        f.flush()
        time.sleep(2.5)
        if announced():
            open(early, "w").close()
PY
writer=$!
xsession_track $writer
wait "$writer"
check "the download was not announced while its writer held it open" test ! -e "$work/early"
wait_for_log "$work/app.log" "downloads: finished image.iso" 10 || fail "the download was not announced after it closed"
echo "ok: the download was announced once its writer closed it"
