#!/usr/bin/env bash
# Files dragged onto the notch land on the shelf, and the shelf page shows them, a file that has
# gone since dimmed. The drag comes from a small Qt window driven by xdotool, as a file manager's
# would.
# Usage: shelf_drop_e2e.sh <velmora binary> <artifact folder> <drag source binary>
set -euo pipefail
app=$1
artifacts=$2
drag_source=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/e2e/xsession.sh"
source "$here/drag_source.sh"
xsession_e2e "$artifacts"

home=$work/home
mkdir -p "$home/Downloads" "$work/files"
run_app() {
  local name=$1; shift
  xsession_app "$home" "$work/$name.log" "$work/$name.out" "$app" "$@"
  eval "${name}_pid=$XSESSION_APP_PID"
}

files=("$work/files/Quarterly report.pdf" "$work/files/sunset.png" "$work/files/notes.txt" "$work/files/old draft.txt")
echo "pdf" >"${files[0]}"
convert -size 320x200 gradient:orange-purple "${files[1]}"
echo "notes" >"${files[2]}"
echo "draft" >"${files[3]}"

xsession_start
run_app drop
wait_for_log "$work/drop.log" "downloads: watching" 10 || fail "the downloads watcher did not start"
echo "ok: the watchers start"

drag_source_start "$drag_source" "${files[@]}"
drag_source_begin
# The drag travels to the notch and rests there.
for xy in "330 440" "400 380" "500 260" "600 140" "680 50" "715 20"; do
  xdotool mousemove $xy
done
# The shelf opens under the resting drag and shows its drop hint at once: no further move.
wait_for_log "$work/drop.log" "overlay: expand" 10 || fail "the drag over the notch did not open the panel"
wait_for_log "$work/drop.log" "shelf: drop overlay shown" 10 || fail "the shelf showed no drop hint under the resting drag"
check "the hint came without the pointer moving" test "$(xdotool getmouselocation --shell | sed -n 's/^[XY]=//p' | tr '\n' ' ')" == "715 20 "
xsession_wait 10 drag_source_accepted || fail "the notch did not accept the drag"
# The hint is gold: its dashed outline and its words over the page, once it has faded in.
shot=$artifacts/shelf-drop-hint.png
gold_on_screen() {
  import -window root "$shot" &&
    convert "$shot" -crop 900x260+270+60 +repage -fx '(r>0.6 && g>0.45 && b<0.45) ? 1 : 0' -format '%[fx:mean]' info: | awk '{exit !($1 > 0.002)}'
}
check "the drop hint is on the screen" xsession_wait 10 gold_on_screen
echo "ok: screenshot at $shot"
xdotool mouseup 1
wait_for_log "$work/drop.log" "shelf: drop overlay hidden" 10 || fail "the drop hint stayed after the drop"
shelf=$home/data/Velmora/shelf.json
for i in $(seq 100); do
  [[ -s "$shelf" ]] && break
  scope_nap 0.1
done
check "the drag source saw its drag accepted" grep -qF "drag ended: accepted" "$work/source.out"
# The source offered copy, move and link and proposed a move: the notch answers a copy, so the
# source keeps its files.
echo "figure: a drop on the notch is answered: $(sed -n 's/^drag answered: //p' "$work/source.out")"
check "the drop on the notch is answered as a copy" drag_source_said "drag answered: copy"
check "the drag over the notch opened the panel" grep -qF "overlay: expand" "$work/drop.log"
for name in "Quarterly report.pdf" "sunset.png" "notes.txt" "old draft.txt"; do
  check "'$name' is on the shelf" grep -qF "\"name\":\"$name\"" "$shelf"
done
kill "$drop_pid"
wait "$drop_pid" 2>/dev/null || true

# The conversion hook shelves a file and converts it to JPG beside it.
run_app convert PERCHKIT_TEST_CONVERT_FILE="${files[1]}"
wait_for_log "$work/convert.log" "shelf: converted sunset.png with jpg to $work/files/sunset.jpg" 10 \
  || fail "PERCHKIT_TEST_CONVERT_FILE did not convert"
check "the converted copy is a JPEG" bash -c "identify -format '%m %wx%h' '$work/files/sunset.jpg' | grep -qx 'JPEG 320x200'"
# The shelf writes its file after the conversion's line, on its own save.
check "the copy is first on the shelf" xsession_wait 10 bash -c "grep -o '\"name\":\"[^\"]*\"' '$shelf' | head -1 | grep -qF sunset.jpg"
kill "$convert_pid"
wait "$convert_pid" 2>/dev/null || true

# The shelf page, after one of the files has gone.
rm "${files[3]}"
run_app page PERCHKIT_START_EXPANDED=1 PERCHKIT_START_TAB=shelf PERCHKIT_PIN_EXPANDED=1
wait_for_log "$work/page.log" "overlay: expand (unspecified)" 10 || fail "the shelf page did not open"
wait_for_log "$work/page.log" "frames: open size reached" 10 || fail "the shelf page did not finish opening"
shot=$artifacts/shelf-page.png
# Until the page's tiles are drawn (their thumbnails come from a worker).
tiles() { convert "$shot" -crop 700x120+370+80 -format '%[fx:maxima.r]' info: | awk '{exit !($1 > 0.7)}'; }
xsession_wait 20 bash -c "import -window root '$shot' && convert '$shot' -crop 700x120+370+80 -format '%[fx:maxima.r]' info: | awk '{exit !(\$1 > 0.7)}'" || true
echo "ok: screenshot at $shot"
# The panel is dark and the page is not empty: its tiles bring light pixels into the top half.
read -r r g b <<<"$(pixel "$shot" 720 200)"
check "the open panel is drawn" test $((r)) -lt 60 -a $((g)) -lt 60
check "the page shows tiles" tiles

# A file dropped on the open page itself, not on the notch: answered as a copy too.
echo "page" >"$work/files/on the page.txt"
drag_source_start "$drag_source" "$work/files/on the page.txt"
drag_source_begin
hints=$(grep -c "shelf: drop overlay shown" "$work/page.log" || true)
for xy in "330 430" "400 380" "480 330" "560 280" "640 240" "700 210" "720 200"; do
  xdotool mousemove $xy
done
log_wait 10 "$work/page.log" "shelf: drop overlay shown" -gt "$hints" \
  || fail "the page showed no drop hint under the drag"
xsession_wait 10 drag_source_accepted || fail "the page did not accept the drag"
xdotool mouseup 1
xsession_wait 10 drag_source_said "drag ended: accepted" || fail "the drop on the page was refused"
echo "figure: a drop on the shelf page is answered: $(sed -n 's/^drag answered: //p' "$work/source.out")"
check "the drop on the page is answered as a copy" drag_source_said "drag answered: copy"
xsession_wait 10 grep -qF '"name":"on the page.txt"' "$shelf" || fail "the file dropped on the page is not on the shelf"
kill "$page_pid"
