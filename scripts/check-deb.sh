#!/usr/bin/env bash
# Builds the Debian packages (scripts/build-deb.sh), runs lintian on the upload (source and
# binaries; any error or warning fails the check) and installs them the way a user would, with
# apt, on a clean Debian 12 root (debootstrap minbase in a chroot with its own mounts; the base
# system is cached in /tmp). There it first measures what the main package pulls in with and
# without the recommended packages, installs the main package alone without them and starts the
# installed app in demo mode under an Xvfb installed into the root for the check, waits for its
# panel and sends SIGTERM, which the app must answer by quitting cleanly. Then it adds the module
# packages, whose libraries must all resolve, and removes everything again. Needs root; not part
# of the test command. Arguments go to dpkg-buildpackage; with DEB_DIR set, the packages already
# built in that folder are checked instead.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
project=$(cd "$here/.." && pwd)
[[ $(id -u) -eq 0 ]] || { echo "check-deb: needs root (debootstrap, chroot, mounts)" >&2; exit 1; }

if [[ -n "${DEB_DIR:-}" ]]; then
  # Packages built before, e.g. by scripts/build-deb.sh with BUILD_DEB_DIR.
  mapfile -t debs < <(ls "$DEB_DIR"/*.deb | grep -v "/velmora_"; ls "$DEB_DIR"/velmora_*.deb)
else
  mapfile -t debs < <(bash "$here/build-deb.sh" "$@")
fi
deb=${debs[-1]}
[[ -f "$deb" ]] || { echo "check-deb: the package was not built" >&2; exit 1; }
out=$(dirname "$deb")
name=$(basename "$deb")
modules=()
for f in "${debs[@]}"; do
  [[ "$f" == *-dbgsym_* || "$f" == "$deb" ]] || modules+=("$f")
done
for f in "${debs[@]}"; do
  echo "check-deb: built $(basename "$f") ($(dpkg-deb -f "$f" Installed-Size) KiB installed)"
  for field in Depends Recommends Suggests; do
    value=$(dpkg-deb -f "$f" "$field")
    [[ -z "$value" ]] || echo "  $field: $value"
  done
done

# The hicolor theme's index is hicolor-icon-theme's, which the package depends on: never shipped.
if dpkg-deb -c "$deb" | grep -q 'icons/hicolor/index\.theme$'; then
  echo "check-deb: the package ships the hicolor theme's index.theme, which hicolor-icon-theme owns" >&2
  exit 1
fi
dpkg-deb -f "$deb" Depends | grep -qw hicolor-icon-theme \
  || { echo "check-deb: the package does not depend on hicolor-icon-theme" >&2; exit 1; }

# The whole upload when there is one (source and binaries), else the binary packages.
targets=("$out"/*.changes)
[[ -e "${targets[0]}" ]] || targets=("${debs[@]}")
lintian_log=$out/lintian.log
lintian --display-info --display-experimental --pedantic --show-overrides --tag-display-limit 0 "${targets[@]}" \
  >"$lintian_log" 2>&1 || true
errors=$(grep -c '^E: ' "$lintian_log" || true)
warnings=$(grep -c '^W: ' "$lintian_log" || true)
echo "check-deb: lintian: $errors errors, $warnings warnings (all tags in $lintian_log)"
grep -E '^[EWIPXON]: ' "$lintian_log" | sed 's/^/  /' || true
((errors == 0 && warnings == 0)) || { echo "check-deb: lintian reports errors or warnings" >&2; exit 1; }

# The clean base system, made once and shared with other checks of a fresh Debian 12.
base=${FRESH_BASE:-/tmp/fresh-debian-base}
mirror=$(awk '/^URIs:/{print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
mirror=${mirror:-http://deb.debian.org/debian}
exec 9>"$base.lock"
flock 9
if [[ ! -x "$base/usr/bin/apt-get" ]]; then
  command -v debootstrap >/dev/null || { echo "check-deb: debootstrap is missing" >&2; exit 1; }
  rm -rf "$base"
  echo "check-deb: making a Debian 12 base system in $base (a few minutes, once)"
  debootstrap --variant=minbase bookworm "$base" "$mirror" >"$base.log" 2>&1 \
    || { echo "check-deb: debootstrap failed (see $base.log)" >&2; exit 1; }
fi
root=$(mktemp -d /tmp/velmora-check-deb.XXXX)
trap 'rm -rf "$root"' EXIT
cp -a "$base/." "$root/"
flock -u 9
# This machine's sources (a mirror or snapshot) in place of the ones debootstrap wrote.
if cp /etc/apt/sources.list.d/debian.sources "$root/etc/apt/sources.list.d/" 2>/dev/null; then
  rm -f "$root/etc/apt/sources.list"
fi
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
cp "$deb" "${modules[@]}" "$root/root/"

cat >"$root/root/check.sh" <<'EOF'
#!/bin/bash
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
cd /root
main=$1
shift
apt-get update -qq
# What apt would add to the minimal root: the main package alone without the recommended
# packages, and with everything it and the module packages recommend.
size() {
  apt-get install --assume-no "$@" 2>/dev/null | grep -E 'newly installed|^Need to get|additional disk space' \
    | sed -E 's/^.* ([0-9]+) newly installed.*$/\1 packages,/; s/^Need to get (.*) of archives.*$/\1 to download,/' \
    | sed -E 's/^After this operation, (.*) of additional disk space will be used\./\1 installed/' \
    | tr '\n' ' '
}
echo "without recommended packages: $(size --no-install-recommends "./$main")"
echo "with recommended packages: $(size "./$main" "${@/#/./}")"
apt-get install -y -q --no-install-recommends "./$main" >/root/apt.log 2>&1 \
  || { tail -n 20 /root/apt.log; echo "apt install ./$main failed"; exit 1; }
echo "installed: $(dpkg-query -W -f='${Package} ${Version}' velmora), $(command -v velmora)"
[[ "$(velmora --version)" == "velmora $(dpkg-query -W -f='${Version}' velmora | sed 's/-[^-]*$//')" ]] \
  || { echo "velmora --version says: $(velmora --version 2>&1)"; exit 1; }
rc=0
velmora --no-such-option 2>/dev/null || rc=$?
[[ $rc -eq 2 ]] || { echo "an unknown option ended with status $rc, not 2"; exit 1; }
echo "velmora --version answers; an unknown option ends with status 2"
# The X server is the check's, not the package's.
apt-get install -y -qq --no-install-recommends xvfb xauth >/root/xvfb.log 2>&1 || { echo "no Xvfb"; exit 1; }
Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp 3>/tmp/display >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 200); do [[ -s /tmp/display ]] && break; sleep 0.1; done
[[ -s /tmp/display ]] || { echo "Xvfb gave no display"; exit 1; }
home=/tmp/home
mkdir -p "$home/runtime" "$home/elsewhere" && chmod 700 "$home/runtime"
cd "$home/elsewhere"
env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home/runtime" DISPLAY=":$(head -n1 /tmp/display)" LANG=C.UTF-8 \
  PERCHKIT_DEMO=1 PERCHKIT_DEBUG_LOG=/tmp/app.log PERCHKIT_START_EXPANDED=1 PERCHKIT_START_TAB=shelf \
  velmora >/tmp/app.out 2>&1 &
app=$!
up=0
for _ in $(seq 600); do
  grep -q 'overlay: expand' /tmp/app.log 2>/dev/null && { up=1; break; }
  kill -0 "$app" 2>/dev/null || break
  sleep 0.1
done
if ((up == 0)); then
  echo "the installed app did not open its panel; its output:"
  cat /tmp/app.out /tmp/app.log 2>/dev/null | tail -n 30
  exit 1
fi
echo "started: $(grep -m1 -o 'shelf: demo files: .*' /tmp/app.log || echo 'no demo files line')"
kill -TERM "$app"
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app" 2>/dev/null; then
  echo "the app still runs 10 s after SIGTERM"
  exit 1
fi
code=0
wait "$app" || code=$?
kill "$xvfb" 2>/dev/null || true
echo "SIGTERM: exit $code"
[[ $code -eq 0 ]]

# The modules' packages: every library their modules need is there.
cd /root
apt-get install -y -q --no-install-recommends "${@/#/./}" >/root/apt-modules.log 2>&1 \
  || { tail -n 20 /root/apt-modules.log; echo "installing the module packages failed"; exit 1; }
missing=$(ldd /usr/lib/*/velmora/*.so | grep 'not found' || true)
[[ -z "$missing" ]] || { echo "libraries the modules need are missing: $missing"; exit 1; }
echo "modules installed, their libraries all found: $(cd /usr/lib/*/velmora && echo *.so)"
apt-get purge -y -q velmora velmora-calendar-server velmora-camera >/root/purge.log 2>&1 \
  || { tail -n 20 /root/purge.log; exit 1; }
left=$(ls -d /usr/lib/*/velmora /usr/share/velmora /usr/share/doc/velmora* /usr/bin/velmora 2>/dev/null || true)
[[ -z "$left" ]] || { echo "left behind after purge: $left"; exit 1; }
echo "purged: nothing left behind"
EOF
chmod +x "$root/root/check.sh"

SECONDS=0
set +e
unshare --mount --propagation private bash -c '
  r=$1
  mount -t proc proc "$r/proc" && mount --rbind /sys "$r/sys" && mount --rbind /dev "$r/dev" \
    && mount -t tmpfs tmpfs "$r/tmp" || exit 97
  chroot "$r" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
    /root/check.sh "${@:2}" </dev/null
' _ "$root" "$name" "${modules[@]##*/}" 2>&1 | sed 's/^/  /'
status=${PIPESTATUS[0]}
set -e
if ((status != 0)); then
  echo "check-deb: FAILED on a fresh Debian 12 after ${SECONDS}s" >&2
  exit 1
fi
echo "check-deb: on a fresh Debian 12, apt installed $name, the app started and quit cleanly on SIGTERM, the modules' packages installed and everything purged (${SECONDS}s)"
