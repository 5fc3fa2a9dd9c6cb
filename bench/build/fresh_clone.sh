#!/usr/bin/env bash
# What a fresh clone costs: clones the repository into a temporary folder and runs
# `bash scripts/test.sh` there as a developer does (the packages already in place, no compiler
# cache), timing its configure, build and test run apart. Prints each share in wall and CPU
# seconds (user + system of the step and everything it waited for; less dependent on other work
# on the machine than the wall time), the build's steps by kind with the slowest of them (from
# ninja's log) and the slowest tests (from ctest's timing).
#
#   bench/build/fresh_clone.sh [--rev REV] [--jobs N] [--keep] [--no-test] [-- ctest argument...]
#     --rev REV   clones this commit instead of HEAD
#     --jobs N    BUILD_JOBS for scripts/test.sh (build and test jobs; default one per core)
#     --keep      leaves the clone and its build folder (the path is printed)
#     --no-test   builds, then only lists the tests (ctest -N)
# The goal is a fresh clone built and every test passed in 12 minutes or less on 8 cores.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
rev=HEAD
jobs=
keep=
ctest_args=()
while (($#)); do
  case $1 in
    --rev) rev=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --no-test) ctest_args+=(-N); shift ;;
    --) shift; ctest_args+=("$@"); break ;;
    *) echo "usage: fresh_clone.sh [--rev REV] [--jobs N] [--keep] [--no-test] [-- ctest argument...]" >&2; exit 2 ;;
  esac
done
[[ -z "$jobs" || "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "fresh_clone: --jobs takes a whole number, not '$jobs'" >&2; exit 2; }

# The packages are a machine's, not a clone's: install them first (scripts/install-deps.sh).
if ! bash "$root/scripts/install-deps.sh" --check; then
  echo "fresh_clone: packages are missing; run scripts/install-deps.sh first" >&2
  exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-fresh.XXXXXX")
if [[ -z "$keep" ]]; then trap 'rm -rf "$work"' EXIT; fi
git clone --quiet --no-hardlinks "$root" "$work/src"
git -C "$work/src" checkout --quiet --detach "$(git -C "$root" rev-parse "$rev")"
src=$work/src
build=$src/build

# cmake and ctest as test.sh calls them, each run under time(1): configure and build told apart
# by --build. The build's own calls name cmake by its full path and pass by these.
shim=$work/shim
phases=$work/phases
mkdir -p "$shim"
for tool in cmake ctest; do
  real=$(command -v "$tool")
  cat >"$shim/$tool" <<SHIM
#!/usr/bin/env bash
phase=$tool
[[ $tool == cmake ]] && phase=configure
for a in "\$@"; do [[ \$a == --build ]] && phase=build; done
[[ \$phase == ctest ]] && phase=test
exec /usr/bin/time -a -o "$phases" -f "\$phase %e %U %S" "$real" "\$@"
SHIM
  chmod +x "$shim/$tool"
done

# No compiler cache: neither a launcher nor ccache's compiler links on the path.
export CCACHE_DISABLE=1
unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER
path=$(tr ':' '\n' <<<"$PATH" | grep -v ccache | paste -sd: -)
[[ -z "$jobs" ]] || export BUILD_JOBS=$jobs

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
started=$(date +%s.%N)
status=0
(cd "$src" && PATH=$shim:$path BUILD_DIR=$build bash scripts/test.sh "${ctest_args[@]}") >"$work/test.out" 2>&1 || status=$?
ended=$(date +%s.%N)
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

echo "fresh clone of $(git -C "$src" log -1 --format='%h %s' | cut -c1-70)"
echo "jobs ${jobs:-$(nproc)} on $(nproc) cores; load average before $load_before, after $load_after"
awk -v total="$(awk -v a="$started" -v b="$ended" 'BEGIN{print b - a}')" '
  { wall[$1] += $2; cpu[$1] += $3 + $4; seen += $2 }
  END {
    printf "%-10s %9s %9s\n", "share", "wall s", "cpu s"
    n = split("configure build test", order, " ")
    for (i = 1; i <= n; i++) if (order[i] in wall) printf "%-10s %9.1f %9.1f\n", order[i], wall[order[i]], cpu[order[i]]
    printf "%-10s %9.1f %9s\n", "other", total - seen, "-"
    printf "%-10s %9.1f %9s   (%.1f min)\n", "total", total, "-", total / 60
  }' "$phases"

# ninja's log: one line per output; the outputs of one step share its times and command hash.
ninja_log=$build/.ninja_log
if [[ -f "$ninja_log" ]]; then
  echo
  awk '!/^#/ && !seen[$1 FS $2 FS $5]++ {
      out = $4; s = ($2 - $1) / 1000
      if (out ~ /cmake_pch\.hxx\.(gch|pch)$/) kind = "precompiled headers"
      else if (out ~ /_autogen\/mocs_compilation\.cpp\.o$/) kind = "moc output compiled"
      else if (out ~ /\/qrc_[^\/]*\.cpp\.o$/ || out ~ /_autogen\/.*\.cpp\.o$/) kind = "rcc output compiled"
      else if (out ~ /\.o$/) kind = "source compiled"
      else if (out ~ /_autogen\/timestamp$/ || out ~ /_autogen$/ || out ~ /qrc_[^\/]*\.cpp$/) kind = "code generated"
      else if (out ~ /\.(a|so)$/ || out ~ /^(bin|lib)\// || out !~ /\./) kind = "linked"
      else kind = "other"
      n[kind]++; t[kind] += s; steps++; sum += s
    }
    END {
      printf "build steps %d, %.0f s summed (ninja log)\n", steps, sum
      for (k in n) printf "  %-22s %5d steps %8.1f s  %5.2f s each\n", k, n[k], t[k], t[k] / n[k]
    }' "$ninja_log" | sort -k1,1 -s
  echo "slowest build steps (s):"
  awk '!/^#/ && !seen[$1 FS $2 FS $5]++ { printf "%8.1f  %s\n", ($2 - $1) / 1000, $4 }' "$ninja_log" \
    | sort -rn | sed -n 1,12p
fi

# ctest's timing of the last run: name, runs, seconds of the last run.
costs=$build/Testing/Temporary/CTestCostData.txt
if [[ -f "$costs" ]] && ! [[ " ${ctest_args[*]} " == *" -N "* ]]; then
  echo
  awk '/^---/ { exit } NF == 3 { n++; sum += $3; if ($3 > max) { max = $3; name = $1 } }
    END { printf "tests %d, %.0f s summed; the longest %s %.1f s\n", n, sum, name, max }' "$costs"
  echo "slowest tests (s):"
  awk '/^---/ { exit } NF == 3 { printf "%8.1f  %s\n", $3, $1 }' "$costs" | sort -rn | sed -n 1,15p
fi
echo
tail -n 15 "$work/test.out" | grep -E "tests passed|tests failed|Total Test time|\*\*\*|Failed|Error" || true
if ((status)); then
  echo "scripts/test.sh failed ($status); its output: $work/test.out" >&2
  [[ -n "$keep" ]] || { tail -n 40 "$work/test.out" >&2; }
fi
[[ -z "$keep" ]] || echo "clone kept: $src"
exit $status
