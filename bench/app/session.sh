# Sourced by the shell benchmarks: a private X session and the app in it, with its own home.
source "$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/scripts/e2e/xsession.sh"
bench_app=${VELMORA_BIN:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/build/src/app/velmora}
bench_work=$(mktemp -d)
trap 'xsession_stop; rm -rf "$bench_work"' EXIT
export HOME=$bench_work/home XDG_CONFIG_HOME=$bench_work/config XDG_DATA_HOME=$bench_work/data
export XDG_CACHE_HOME=$bench_work/cache XDG_RUNTIME_DIR=$bench_work/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
[[ -x "$bench_app" ]] || { echo "no app at $bench_app (set VELMORA_BIN)" >&2; exit 1; }
