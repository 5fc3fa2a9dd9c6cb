#!/usr/bin/env bash
# The app as a user installs it: `cmake --install` into a fresh prefix gives the files a desktop
# expects, a desktop entry and AppStream data its validators accept, and a binary that names
# neither the source nor the build folder. That binary, moved to another prefix and started
# from another folder (demo mode, under Xvfb) with the source and build folders hidden under
# empty ones in a private mount namespace, finds its sample files beside itself, shows the
# panel, puts its item in a tray that draws items by icon name alone (the icon found in the
# prefix it was moved to, through the index.theme installed there), whose menu acts through the
# demo's back-ends, and quits cleanly on SIGTERM.
# Usage: installed_app_e2e.sh <cmake> <build folder> <source folder> <artifact folder>
set -euo pipefail
cmake=$1
build=$(cd "$2" && pwd -P)
source_dir=$(cd "$3" && pwd -P)
artifacts=$4
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/e2e/xsession.sh"
source "$here/tray_item.sh"
xsession_e2e "$artifacts"
id=com.halvardon.Velmora

prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" --strip >"$work/install.log" 2>&1 || fail "cmake --install"
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:[A-Z]*=//p' "$build/CMakeCache.txt")
expected=(
  bin/velmora
  ${libdir:-lib}/velmora/velmora-calendar-server.so
  ${libdir:-lib}/velmora/velmora-camera.so
  ${libdir:-lib}/velmora/velmora-net.so
  share/man/man1/velmora.1.gz
  share/applications/$id.desktop
  share/icons/hicolor/index.theme
  share/icons/hicolor/scalable/apps/$id.svg
  share/icons/hicolor/symbolic/apps/$id-symbolic.svg
  share/icons/hicolor/48x48/apps/$id.png
  share/icons/hicolor/128x128/apps/$id.png
  share/icons/hicolor/256x256/apps/$id.png
  share/metainfo/$id.metainfo.xml
  share/doc/velmora/copyright
  share/doc/velmora/README.md
  share/doc/velmora/changelog.Debian.gz
  share/velmora/samples/notch.png
  share/velmora/samples/quick-start.pdf
  share/velmora/samples/welcome.txt
)
installed=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
check "the installed files are exactly these" test "$installed" == "$(printf '%s\n' "${expected[@]}" | sort)"
check "the binary is executable" test -x "$prefix/bin/velmora"
# The calendar server's clients, the media stack and Qt Network load with their modules, when
# first used.
needed=$(readelf -d "$prefix/bin/velmora" | grep NEEDED || true)
check "the binary links neither the calendar server's libraries, the media stack nor Qt Network" \
  bash -c "! grep -qi -e libecal -e libedataserver -e Multimedia -e Qt6Network <<<'$needed'"
check "the network module links Qt Network" \
  bash -c "readelf -d '$prefix/${libdir:-lib}/velmora/velmora-net.so' | grep -q 'NEEDED.*Qt6Network'"
check "the calendar module links the calendar server's client" \
  bash -c "readelf -d '$prefix/${libdir:-lib}/velmora/velmora-calendar-server.so' | grep -q 'NEEDED.*libecal'"

entry=$prefix/share/applications/$id.desktop
validation=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $validation"
check "desktop-file-validate has nothing to say" test -z "$validation"
check "the entry is in Utility, starts velmora, shows the app icon, is not hidden" \
  bash -c "grep -qx 'Categories=Utility;' '$entry' && grep -qx 'Exec=velmora' '$entry' \
    && grep -qx 'Icon=$id' '$entry' && ! grep -q '^NoDisplay' '$entry'"
metainfo=$prefix/share/metainfo/$id.metainfo.xml
appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 || fail "appstreamcli validate"
echo "ok: appstreamcli validate --no-net"
check "AppStream names the desktop entry it launches" grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo"
for size in 48 128 256; do
  check "the ${size} px icon is ${size}x${size}" \
    test "$(identify -format '%wx%h' "$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png")" == "${size}x${size}"
done
check "the changelog and the manual page are gzip" \
  gzip -t "$prefix/share/doc/velmora/changelog.Debian.gz" "$prefix/share/man/man1/velmora.1.gz"
check "the copyright file is machine-readable" \
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$prefix/share/doc/velmora/copyright"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
check "--version answers without a display" \
  test "$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/velmora" --version)" == "velmora $version"
check "--help answers without a display" \
  bash -c "env -u DISPLAY -u WAYLAND_DISPLAY '$prefix/bin/velmora' --help | grep -q -- '-session ID'"
leaks=$(strings -a "$prefix/bin/velmora" | grep -F -e "$source_dir" -e "$build" || true)
check "the binary names neither the source nor the build folder" test -z "$leaks"

# Somewhere else entirely, the first prefix gone.
moved=$work/elsewhere/usr
mkdir -p "$work/elsewhere" "$work/cwd"
cp -a "$prefix" "$moved"
rm -rf "$prefix"
case "$work/" in
  "$source_dir"/* | "$build"/*) fail "the temporary folder $work lies inside the folders to hide" ;;
esac

# Hidden in a mount namespace of the app's own: as root, or as a user through a user namespace.
hide=()
if unshare --mount --propagation private true 2>/dev/null; then
  hide=(unshare --mount --propagation private)
elif unshare --user --map-root-user --mount --propagation private true 2>/dev/null; then
  hide=(unshare --user --map-root-user --mount --propagation private)
else
  echo "note: no private mount namespace here; the source and build folders stay visible"
fi
launcher=$work/launch
cat >"$launcher" <<EOF
#!/usr/bin/env bash
# Each step execs, so the app keeps the process number the test signals.
if [[ -n "${hide[*]}" && -z "\${VELMORA_HIDDEN:-}" ]]; then
  VELMORA_HIDDEN=1 exec ${hide[*]} "\$0"
fi
if [[ -n "${hide[*]}" ]]; then
  # The build folder first: it may lie inside the source folder.
  mount -t tmpfs tmpfs "$build" && mount -t tmpfs tmpfs "$source_dir" && [[ -z "\$(ls -A "$source_dir")" ]] \
    || { echo "launch: cannot hide the source and build folders" >&2; exit 97; }
fi
cd "$work/cwd"
# Qt's own options, as a session manager restarting the app passes them, reach Qt.
exec "$moved/bin/velmora" -platform xcb -display "\$DISPLAY" -session velmora-e2e-session
EOF
chmod +x "$launcher"

# A launch-at-login entry of an older run: demo mode must leave it as it is.
home=$work/home
stale='[Desktop Entry]
Exec=/gone/velmora
'
mkdir -p "$home/config/autostart" "$home/tmp"
printf '%s' "$stale" >"$home/config/autostart/velmora.desktop"

xsession_start
tray_host_start "$work/host.log" --by-name || fail "the tray did not start"
xsession_app "$home" "$work/app.log" "$work/app.out" "$launcher" PERCHKIT_DEMO=1 TMPDIR="$home/tmp" \
  PERCHKIT_START_EXPANDED=1 PERCHKIT_START_TAB=shelf PERCHKIT_PIN_EXPANDED=1
pid=$XSESSION_APP_PID
wait_for_log "$work/app.log" "shelf: demo files: notch.png, quick-start.pdf, welcome.txt, $id.desktop" 30 \
  || fail "the shelf did not find the sample files beside the moved binary"
echo "ok: the shelf found the sample files beside the moved binary"
wait_for_log "$work/app.log" "overlay: expand (unspecified)" 30 || fail "the panel did not open"
echo "ok: the installed app opened its panel"
wait_for_log "$work/app.log" "frames: open size reached" 30 || fail "the panel did not finish opening"
import -window root "$artifacts/installed-app.png" 2>/dev/null || true
# Compiled into the binary: the moved one has it too.
check "the installed app's windows carry its icon" \
  bash -c "xprop -name 'Velmora panel' -notype -f _NET_WM_ICON 32c _NET_WM_ICON | grep -qE '(= |, )48, 48, '"

xsession_wait 30 tray_item_listed "$pid" || fail "the installed app's item never registered with the tray"
item=$(tray_item_listed "$pid")
xsession_wait 20 grep -qE "^(not )?drawn $item" "$work/host.log" || fail "the tray never drew the item"
icons=$(cd "$moved" && pwd -P)/share/icons
check "the tray found the icon by name in the prefix the app was moved to" \
  grep -qF "drawn $item by name $icons/hicolor/symbolic/apps/$id-symbolic.svg" "$work/host.log"
check "the item's menu shows the shortcut of Quit Velmora" grep -qxF "menu $item Quit Velmora Control+q" "$work/host.log"
tray_host_click "Email Support…" || fail "the tray could not click \"Email Support…\""
wait_for_log "$work/app.log" "demo: would open mailto:" 20 || fail "\"Email Support…\" did not reach the demo's opener"
echo "ok: \"Email Support…\" clicked through the tray reached the demo's opener"

kill -TERM "$pid"
for _ in $(seq 200); do
  kill -0 "$pid" 2>/dev/null || break
  scope_nap 0.05
done
kill -0 "$pid" 2>/dev/null && fail "the app still runs 10 s after SIGTERM"
code=0
wait "$pid" || code=$?
check "the app quit cleanly on SIGTERM (exit $code)" test "$code" -eq 0
check "demo mode left the older launch-at-login entry alone" \
  test "$(cat "$home/config/autostart/velmora.desktop")" == "$(printf '%s' "$stale")"
