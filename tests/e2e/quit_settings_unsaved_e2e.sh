#!/usr/bin/env bash
# A quit with settings changed over a defaults.json the app can neither decode nor move aside
# (its folder is read-only): the changes it holds are not on disk, so the quit names the
# settings as not saved and ends with the signal's status, as for any store; the file is left
# exactly as it was, and the other stores are saved.
# Usage: quit_settings_unsaved_e2e.sh <velmora binary> <artifact folder>
set -euo pipefail
app=$1
artifacts=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/e2e/xsession.sh"

# A read-only folder binds even root; it takes a mount namespace of the app's own.
if ! unshare -m true 2>/dev/null; then
  echo "SKIP: no mount namespace here"
  exit 77
fi
xsession_e2e "$artifacts"

home=$work/home
config=$home/config/Velmora
mkdir -p "$config"
printf '{"toolShortcuts": {},\n  "edited by hand": true,\n}\n' >"$config/defaults.json"
cp "$config/defaults.json" "$work/defaults.before"
# The app in a mount namespace where its settings folder is read-only; the process stays the
# one started, so the signal reaches the app itself.
cat >"$work/read-only-config" <<SH
#!/bin/sh
exec unshare -m sh -c 'mount --bind "\$1" "\$1" && mount -o remount,bind,ro "\$1" && exec "\$2"' sh "$config" "$app"
SH
chmod +x "$work/read-only-config"

xsession_start
log=$work/app.log
xsession_app "$home" "$log" "$work/app.out" "$work/read-only-config" PERCHKIT_POMODORO_TEST=2
pid=$XSESSION_APP_PID
wait_for_log "$log" "overlay: notch shown" 30 || fail "the notch never showed"
check "the load said the settings will not be saved" grep -qF "changes will not be saved" "$work/app.out"
# The focus block run out is counted in the settings.
wait_for_log "$log" "pomodoro: work block done" 20 || fail "the focus block did not end"

kill -TERM "$pid"
for i in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; scope_nap 0.05; done
check "the app ended within the quit's deadline" bash -c "! kill -0 $pid 2>/dev/null"
rc=0
wait "$pid" || rc=$?
echo "figure: ended with status $rc"
grep -F "quit: " "$log" || true

check "the log names the settings as not saved" grep -qF "quit: settings not saved: " "$log"
check "only the settings" test "$(grep -c ' not saved: ' "$log")" = 1
check "the quit did not say every store was saved" bash -c "! grep -qF 'quit: every store saved' '$log'"
check "it ended by the signal, not as a saved quit (status $rc)" test "$rc" = 143
check "it said why on stderr" grep -qF "velmora: not every store saved within" "$work/app.out"
check "the settings file is untouched" cmp "$config/defaults.json" "$work/defaults.before"
check "nothing was kept aside or left beside it" test "$(ls -A "$config")" = defaults.json
check "the focus block is in the recap history" grep -qF '"focusBlocks"' "$home/data/Velmora/wrapped-history.json"
