#!/usr/bin/env python3
"""Lists the functions longer than a number of lines, longest first.

    tools/function_lengths.py [--over 80] [folder ...]   (default: src)

Reads the sources as clang-format lays them out here: a function's body opens with a brace on
a line of its own and closes with one at the same indent. A function's length runs from the
first line of its signature to its closing brace. Lambdas count as part of their function.
"""

import argparse
import os
import re

SCOPE = re.compile(r".*\b(class|struct|namespace|enum|union)\b")


def signature_start(lines, brace):
    start = brace - 1
    while start > 0:
        above = lines[start - 1].strip()
        if not above or above.endswith((";", "}", "{", ":")) or above.startswith(("//", "#")):
            break
        start -= 1
    return start


def functions(path):
    with open(path, errors="replace") as f:
        lines = f.read().split("\n")
    for i, line in enumerate(lines):
        opening = re.match(r"^(\s*)\{\s*$", line)
        if not opening or i == 0:
            continue
        above = lines[i - 1].strip()
        if not above or SCOPE.match(above) or above.endswith(("=", ",")) or above.startswith(("case ", "default")):
            continue
        closing = re.compile("^" + opening.group(1) + r"\}")
        for k in range(i + 1, len(lines)):
            if closing.match(lines[k]):
                start = signature_start(lines, i)
                yield k - start + 1, start + 1, lines[start].strip()
                break


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--over", type=int, default=80)
    parser.add_argument("folders", nargs="*", default=["src"])
    args = parser.parse_args()
    found = []
    for folder in args.folders:
        for root, _, names in os.walk(folder):
            for name in names:
                if name.endswith((".cpp", ".h")):
                    path = os.path.join(root, name)
                    found += [(n, path, at, head) for n, at, head in functions(path) if n > args.over]
    for n, path, at, head in sorted(found, key=lambda f: -f[0]):
        print(f"{n:5d}  {path}:{at}  {head[:80]}")


if __name__ == "__main__":
    main()
