#!/bin/sh
# Drives the velmora-calc tool: one result line per input line, with and without rates.
set -eu
tool="$1"
data="$2"
out=$(mktemp)
trap 'rm -f "$out"' EXIT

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
