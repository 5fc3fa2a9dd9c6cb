#!/usr/bin/env python3
"""Copies a home of agent logs and damages a share of its files as logs get damaged in use.

    damage_corpus.py <home> <copy> [--seed 7] [--share 0.3]

Lines cut short (a file read while written), bytes flipped, stray carriage returns, and lines
that end in JSON the logs are not allowed to hold (a bad number, escape or literal, invalid
UTF-8, a second value after the object). Modification times are kept, so a scan with the same
--now reads the same files. The scan's JSON from two builds on the copy shows whether they
accept and reject the same lines.
"""

import argparse
import os
import random
import shutil

BAD_ENDINGS = [
    b',"x":[1,}', b',"x":01}', b',"x":1e999}', b',"x":"a\\qb"}', b',"x":"\\ud800"}', b',"x":tru}',
    b',"x":{"a" 1}}', b',"x":123456789012345678901234}', b'} {"second":1}', b',"x":"a\tb"}',
    b',"x":"\xff\xfe"}', b',"x":"\xc3"}', b',"x":-0}', b',"x":1.5e308}', b',"x":-9223372036854775808}',
    b',"x":18446744073709551616}', b',"message":{"usage":{"input_tokens":1}}}', b'}\r', b'}\x00',
    b',"x":"\\u00e9\\uD83D\\uDE00"}', b',"type":"user"}',
]


def damage(data, rnd):
    lines = data.split(b"\n")
    for i, line in enumerate(lines):
        r = rnd.random()
        if len(line) > 2 and line.endswith(b"}") and r < 0.05:
            lines[i] = line[:-1] + rnd.choice(BAD_ENDINGS)
        elif len(line) > 10 and r < 0.06:
            lines[i] = line[:rnd.randrange(1, len(line))]
        elif len(line) > 10 and r < 0.07:
            at = rnd.randrange(len(line))
            lines[i] = line[:at] + bytes([rnd.randrange(256)]) + line[at + 1:]
        elif r < 0.075:
            lines[i] = line + b"\r"
    out = b"\n".join(lines)
    if rnd.random() < 0.3:
        out = out[:rnd.randrange(len(out) + 1)]  # the writer was here when the file was read
    return out


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("home")
    p.add_argument("copy")
    p.add_argument("--seed", type=int, default=7)
    p.add_argument("--share", type=float, default=0.3, help="share of the log files damaged")
    a = p.parse_args()
    rnd = random.Random(a.seed)
    shutil.rmtree(a.copy, ignore_errors=True)
    shutil.copytree(a.home, a.copy, symlinks=True)
    damaged = 0
    for root, dirs, files in os.walk(a.copy):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(root, name)
            if not name.endswith((".jsonl", ".json")) or rnd.random() > a.share:
                continue
            st = os.stat(path)
            with open(path, "rb") as f:
                data = f.read()
            with open(path, "wb") as f:
                f.write(damage(data, rnd))
            os.utime(path, ns=(st.st_atime_ns, st.st_mtime_ns))
            damaged += 1
    print(f"{damaged} files damaged")


if __name__ == "__main__":
    main()
