#!/usr/bin/env bash
# Builds the tests whose code runs on more than one thread with the thread sanitizer (in
# build-tsan) and runs each test binary once. Qt and GLib are not built for the sanitizer:
# scripts/tsan.supp keeps their internals quiet (see the notes there). Reports are written to
# build-tsan/tsan/<binary>.<pid>; the summary at the end counts them per binary. Nothing a binary
# starts outlives it, nor this script however it ends (scripts/e2e/scope.sh): a process a binary
# leaves running is named, ended, and fails the run.
#
#   scripts/tsan.sh [--no-build] [--jobs N] [binary ...]
# Exits non-zero when a binary fails or any report was written.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/e2e/scope.sh"
build=${TSAN_BUILD_DIR:-$root/build-tsan}
jobs=3
build_first=1
binaries=()
while (($#)); do
  case $1 in
    --no-build) build_first=0; shift ;;
    --jobs) jobs=$2; shift 2 ;;
    *) binaries+=("$1"); shift ;;
  esac
done

# Log scanning and the usage model's worker (agents), the debug log (core), the calendar
# back-ends (today), downloads, screenshots and conversions (shelf), the camera and artwork
# loader (media), the dev-server monitor and the trash emptier (tools), the camera watch and
# the shared file lock and the stores' save queue (platform), screen time's and the pointer's
# saves (insights), the tasks' and notes' saves (today), the network's request thread, the session
# bus's reconnecting worker, and every store's saves under the quit.
all=(agents_tests core_tests today_calendar_tests today_ical_tests today_eds_tests shelf_tests media_tests
  tools_tests tools_toggle_backend_tests platform_tests hardening_whole_file_tests insights_tests
  today_store_tests platform_net_tests platform_session_bus_tests hardening_store_cases_tests)
((${#binaries[@]})) || binaries=("${all[@]}")

if ((build_first)); then
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # No -Werror here: the instrumentation misleads the compiler's uninitialised-use warnings.
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TSAN=ON \
    -DVELMORA_WERROR=OFF -DVELMORA_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
  cmake --build "$build" -j "$jobs" --target "${binaries[@]}"
fi

reports=$build/tsan
rm -rf "$reports"
mkdir -p "$reports"
# Accesses made inside Qt, GLib and the other uninstrumented libraries are not checked (the
# sanitizer would see their memory but not their locks); ours are.
options="suppressions=$root/scripts/tsan.supp second_deadlock_stack=1"
# Reports are counted from their files, so a report does not change a test's exit status.
options+=" history_size=4 halt_on_error=0 exitcode=0"

scope_begin
status=0
printf '%-28s %8s %8s %s\n' binary result seconds reports
for name in "${binaries[@]}"; do
  bin=$(find "$build/tests" -name "$name" -type f -executable | head -1)
  if [[ -z $bin ]]; then
    printf '%-28s %8s\n' "$name" missing
    status=1
    continue
  fi
  # Child processes the tests start inherit this and write their own reports beside.
  export TSAN_OPTIONS="$options log_path=$reports/$name"
  start=$(date +%s)
  result=passed
  if [[ $name == today_eds_tests ]]; then
    bash "$root/tests/today/eds_run.sh" "$bin" >"$reports/$name.out" 2>&1 || { [[ $? == 77 ]] && result=skipped || result=failed; }
  elif [[ $name == today_ical_tests ]]; then
    # As its test registration sets it.
    TZ=Europe/Berlin "$bin" --gtest_brief=1 >"$reports/$name.out" 2>&1 || result=failed
  else
    "$bin" --gtest_brief=1 >"$reports/$name.out" 2>&1 || result=failed
  fi
  count=$(cat "$reports/$name".[0-9]* 2>/dev/null | grep -c '^WARNING: ThreadSanitizer' || true)
  left=$(scope_processes)
  [[ -z $left ]] || result=left
  [[ $result == passed || $result == skipped ]] || status=1
  ((count > 0)) && status=1
  printf '%-28s %8s %8s %s\n' "$name" "$result" "$(($(date +%s) - start))" "$count"
  if [[ -n $left ]]; then
    for pid in $left; do echo "  left running: $pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"; done
    scope_end_all
  fi
done

# Each distinct report once, by the frame the sanitizer names in its summary line.
if ls "$reports"/*.[0-9]* >/dev/null 2>&1; then
  echo
  # A child that died at a fork leaves a file with no report in it: nothing to list then.
  { grep -h '^SUMMARY: ThreadSanitizer' "$reports"/*.[0-9]* || true; } | sed 's/^SUMMARY: ThreadSanitizer: //' \
    | sort | uniq -c | sort -rn
fi
exit $status
