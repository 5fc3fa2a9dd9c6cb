#!/usr/bin/env python3
"""Names that two sources of one unity batch both keep to themselves.

A unity build compiles a batch of a target's sources as one: a helper in one file's anonymous
namespace (or declared static) and another file's helper of the same name become one overload
set, and a call can pick the other file's without an error. Reads a build folder's compile
commands, finds every batch and the sources it includes, and lists each file-local name that two
of them declare (universal-ctags reads the sources). Exits 1 when there is one: the source goes
in cmake/Unity.cmake's velmora_unity_apart, or the name is made unique.

    scripts/unity_names.py <build folder>
"""
import collections
import json
import os
import re
import subprocess
import sys

INCLUDE = re.compile(r'^#include "([^"]+)"', re.M)
# What ctags takes for functions at file scope: GoogleTest's registrations, whose names a
# duplicate would fail to compile anyway.
REGISTRATIONS = {"TEST", "TEST_F", "TEST_P", "TYPED_TEST", "TYPED_TEST_P", "TYPED_TEST_SUITE",
                 "INSTANTIATE_TEST_SUITE_P", "REGISTER_TYPED_TEST_SUITE_P"}
LOCAL_KINDS = {"function", "prototype", "variable", "struct", "class", "enum", "typedef", "union",
               "enumerator", "macro"}


def batches(build):
    with open(os.path.join(build, "compile_commands.json")) as f:
        commands = json.load(f)
    for entry in commands:
        path = entry["file"]
        if re.search(r"/Unity/unity_[0-9]+_cxx\.cxx$", path):
            with open(path) as f:
                yield path, INCLUDE.findall(f.read())


def local_names(sources):
    """file -> set of names local to the file: declared in an anonymous namespace, static at file
    scope, or a macro (which reaches every file after it in the batch)."""
    out = subprocess.run(
        ["ctags", "--output-format=json", "--fields=+KzsZ", "--kinds-C++=+pd", "-f", "-", *sources],
        capture_output=True, text=True, check=True).stdout
    names = collections.defaultdict(set)
    for line in out.splitlines():
        tag = json.loads(line)
        if tag.get("_type") != "tag" or tag.get("kind") not in LOCAL_KINDS or tag["name"] in REGISTRATIONS:
            continue
        scope = tag.get("scope", "")
        in_anonymous = bool(scope) and scope.split("::")[-1].startswith("__anon")
        file_static = not scope and tag.get("file") and tag["kind"] in ("function", "variable")
        if in_anonymous or file_static or tag["kind"] == "macro":
            names[tag["path"]].add(tag["name"])
    return names


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    found = 0
    for unity, sources in batches(sys.argv[1]):
        if len(sources) < 2:
            continue
        names = local_names(sources)
        owners = collections.defaultdict(list)
        for source in sources:
            for name in names.get(source, ()):
                owners[name].append(source)
        for name, files in sorted(owners.items()):
            if len(files) > 1:
                found += 1
                print(f"{name}: " + " ".join(os.path.relpath(f) for f in files))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
