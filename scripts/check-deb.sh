#!/usr/bin/env bash
# Builds the Debian package (scripts/build-deb.sh), runs lintian on it, and installs it the way a
# user would, `apt install ./velmora_….deb`, on a clean Debian 12 root (debootstrap minbase in a
# chroot with its own mounts; the base system is cached in /tmp). There it starts the installed
# app in demo mode under an Xvfb installed into the root for the check, waits for its panel and
# sends SIGTERM, which the app must answer by quitting cleanly. Needs root; not part of the test
# command. Arguments go to cmake (e.g. -DCMAKE_CXX_COMPILER_LAUNCHER=ccache).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
project=$(cd "$here/.." && pwd)
[[ $(id -u) -eq 0 ]] || { echo "check-deb: needs root (debootstrap, chroot, mounts)" >&2; exit 1; }

deb=$(bash "$here/build-deb.sh" "$@" | tail -n 1)
[[ -f "$deb" ]] || { echo "check-deb: the package was not built" >&2; exit 1; }
name=$(basename "$deb")
echo "check-deb: built $name"
echo "check-deb: Depends: $(dpkg-deb -f "$deb" Depends)"
echo "check-deb: Recommends: $(dpkg-deb -f "$deb" Recommends)"

lintian_log=${deb%.deb}.lintian
lintian --display-info --display-experimental --pedantic --tag-display-limit 0 "$deb" >"$lintian_log" 2>&1 || true
errors=$(grep -c '^E: ' "$lintian_log" || true)
warnings=$(grep -c '^W: ' "$lintian_log" || true)
echo "check-deb: lintian: $errors errors, $warnings warnings (all tags in $lintian_log)"
grep -E '^[EWIPX]: ' "$lintian_log" | sed 's/^/  /' || true
((errors == 0)) || { echo "check-deb: lintian reports errors" >&2; exit 1; }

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
cp "$deb" "$root/root/"

cat >"$root/root/check.sh" <<'EOF'
#!/bin/bash
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
cd /root
apt-get update -qq
apt install -y -q "./$1" >/root/apt.log 2>&1 || { tail -n 20 /root/apt.log; echo "apt install ./$1 failed"; exit 1; }
echo "installed: $(dpkg-query -W -f='${Package} ${Version}' velmora), $(command -v velmora)"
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
EOF
chmod +x "$root/root/check.sh"

SECONDS=0
set +e
unshare --mount --propagation private bash -c '
  r=$1
  mount -t proc proc "$r/proc" && mount --rbind /sys "$r/sys" && mount --rbind /dev "$r/dev" \
    && mount -t tmpfs tmpfs "$r/tmp" || exit 97
  chroot "$r" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
    /root/check.sh "$2" </dev/null
' _ "$root" "$name" 2>&1 | sed 's/^/  /'
status=${PIPESTATUS[0]}
set -e
if ((status != 0)); then
  echo "check-deb: FAILED on a fresh Debian 12 after ${SECONDS}s" >&2
  exit 1
fi
echo "check-deb: on a fresh Debian 12, apt installed $name, the app started and quit cleanly on SIGTERM (${SECONDS}s)"
