#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, address and undefined-behaviour sanitizers) in
# build-fuzz and runs each one, seeded from the test fixtures, until its coverage stops
# growing. Prints executions, time and coverage per target; crashes and hangs are kept under
# build-fuzz/findings/<target>/.
#
#   scripts/fuzz.sh [--round SECONDS] [--max SECONDS] [--jobs N] [--no-build] [target ...]
# A kept input runs again with: build-fuzz/fuzz/fuzz_<target> FILE
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
round=60 # seconds per round; a round that adds no coverage ends the target's run
max=900  # at most this long per target
jobs=${FUZZ_BUILD_JOBS:-4}
build_first=1
targets=()
while (($#)); do
  case $1 in
    --round) round=$2; shift 2 ;;
    --max) max=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --no-build) build_first=0; shift ;;
    *) targets+=("$1"); shift ;;
  esac
done

if ((build_first)); then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DVELMORA_FUZZ=ON -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF >/dev/null
  if ((${#targets[@]})); then
    cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}"
  else
    cmake --build "$build" --target velmora_fuzzers -j "$jobs"
  fi
fi

if ((${#targets[@]} == 0)); then
  mapfile -t targets < <(cd "$build/fuzz" && find . -maxdepth 1 -name 'fuzz_*' -type f -executable \
    | sed 's|^\./fuzz_||' | sort)
fi

# Fixture folders of the tests that seed each target, besides fuzz/seeds/<target>.
seed_dirs() {
  case $1 in
    ical) echo "$root/tests/today/ical_fixture/work $root/tests/today/ical_fixture/home" ;;
    store_tasks) echo "$root/tests/today/task_fixtures" ;;
    store_notes) echo "$root/tests/today/notes_fixtures" ;;
    exchange_rates) echo "$root/tests/calc/data" ;;
  esac
}

# The stores sync every save to disk; on a memory file system that costs nothing, and the
# targets that write files run hundreds of times faster.
[[ -w /dev/shm ]] && export TMPDIR=${TMPDIR_FOR_FUZZ:-/dev/shm}
export ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
printf '%-22s %12s %8s %8s %8s %8s %s\n' target executions seconds cov ft corpus findings
for t in "${targets[@]}"; do
  bin=$build/fuzz/fuzz_$t
  corpus=$build/corpus/$t
  findings=$build/findings/$t
  mkdir -p "$corpus" "$findings"
  [[ -d $root/fuzz/seeds/$t ]] && cp -n "$root/fuzz/seeds/$t"/* "$corpus"/ 2>/dev/null || true
  for d in $(seed_dirs "$t"); do
    find "$d" -maxdepth 1 -type f -exec cp -n {} "$corpus"/ \;
  done
  if [[ $t == calc_expressions ]]; then
    n=0
    while IFS= read -r line; do printf '%s' "$line" >"$corpus/fixture_line_$n"; n=$((n + 1)); done \
      <"$root/tests/calc/data/cli_input.txt"
  fi
  total_execs=0 spent=0 last_cov=-1 cov=0 ft=0
  while ((spent < max)); do
    log=$build/findings/$t.log
    start=$(date +%s)
    "$bin" "$corpus" -max_total_time="$round" -timeout=10 -rss_limit_mb=2560 -max_len=65536 \
      -artifact_prefix="$findings/" -print_final_stats=1 >"$log" 2>&1 || true
    spent=$((spent + $(date +%s) - start))
    execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
    total_execs=$((total_execs + ${execs:-0}))
    last=$(grep -E '#[0-9]+.*cov: [0-9]+' "$log" | tail -1 || true)
    cov=$(sed -n 's/.*cov: \([0-9]*\).*/\1/p' <<<"$last")
    ft=$(sed -n 's/.*ft: \([0-9]*\).*/\1/p' <<<"$last")
    cov=${cov:-0}
    ft=${ft:-0}
    if grep -qE 'ERROR: (AddressSanitizer|libFuzzer)|runtime error:|check failed' "$log"; then
      cp "$log" "$findings/crash-$(date +%s).log"
      break
    fi
    ((cov <= last_cov)) && break
    last_cov=$cov
  done
  printf '%-22s %12s %8s %8s %8s %8s %s\n' "$t" "$total_execs" "$spent" "$cov" "$ft" \
    "$(ls "$corpus" | wc -l)" "$(ls "$findings" | grep -cE '^(crash|timeout|oom|leak)-' || true)"
done
