#!/bin/sh
# Drives the velmora-calc tool: one result line per input line, with and without rates.
set -eu
tool="$1"
data="$2"
locales="$3"
out=$(mktemp)
trap 'rm -f "$out"' EXIT

# A decimal-comma locale, built once per build tree (the same folder the unit tests use), so
# that a formatter following the process locale fails here.
if [ ! -f "$locales/de_DE.UTF-8/LC_NUMERIC" ]; then
    mkdir -p "$locales"
    scratch=$(mktemp -d "$locales/build-XXXXXX")
    localedef -i de_DE -f UTF-8 "$scratch/de_DE.UTF-8" || true
    mv -T "$scratch/de_DE.UTF-8" "$locales/de_DE.UTF-8" 2>/dev/null || true
    rm -rf "$scratch"
fi
export LOCPATH="$locales"
if [ "$(LC_ALL=de_DE.UTF-8 /usr/bin/printf '%.1f' 1.5)" != "1,5" ]; then
    echo "no decimal-comma locale to test with (is the locales package installed?)" >&2
    exit 1
fi

LC_ALL=de_DE.UTF-8 "$tool" --rates "$data/rates.json" < "$data/cli_input.txt" > "$out"
diff -u "$data/cli_expected.txt" "$out"

# Without rates a currency line has none to use.
test "$(printf '100 usd in inr\n' | "$tool")" = "Rates unavailable right now"

# A rates file that is not a reply is refused.
if printf '1\n' | "$tool" --rates "$data/cli_input.txt" > /dev/null 2>&1; then
    echo "a bad rates file was accepted" >&2
    exit 1
fi
echo "velmora-calc: ok"
