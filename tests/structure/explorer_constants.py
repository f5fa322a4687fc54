#!/usr/bin/env python3
"""The explorer's constants against their C++ sources.

The build writes the explorer's constants module from the C++ constants
(scripts/explorer_constants.cpp) and builds the page's script with it; engine/explorer/src/
constants.js, which the Node tests and the package read, must be that module byte for byte, and no
other script of the explorer may set one of those constants itself. Exit status 1 and one line per
difference.
"""
import argparse
import os
import re
import sys

MEMBER = re.compile(r"^export const (\w+) = (.*?);(?: //.*)?$")


def members(text):
    return {m.group(1): m.group(2) for m in map(MEMBER.match, text.splitlines()) if m}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--generated", required=True, help="the module the build wrote")
    parser.add_argument("--committed", required=True, help="engine/explorer/src/constants.js")
    args = parser.parse_args()
    with open(args.generated, encoding="utf-8") as f:
        generated = f.read()
    with open(args.committed, encoding="utf-8") as f:
        committed = f.read()
    problems = []
    want, have = members(generated), members(committed)
    for name, value in want.items():
        if name not in have:
            problems.append(f"{name}: the C++ gives {value}, {args.committed} has none")
        elif have[name] != value:
            problems.append(f"{name}: the C++ gives {value}, {args.committed} has {have[name]}")
    for name in have.keys() - want.keys():
        problems.append(f"{name}: {args.committed} has {have[name]}, the C++ has no such constant")
    if not problems and generated != committed:
        problems.append(f"{args.committed} is not the module the build writes (the constants agree)")
    # A constant set again in another script would not follow its C++ source.
    folder = os.path.dirname(os.path.dirname(os.path.abspath(args.committed)))
    redefined = re.compile(r"\b(?:const|let|var)\s+(" + "|".join(map(re.escape, want)) + r")\s*=\s*[-+\d.\"'#\[]")
    for root, _, names in os.walk(folder):
        if "node_modules" in root or os.path.basename(root) == "dist":
            continue
        for name in sorted(names):
            path = os.path.join(root, name)
            if not name.endswith((".js", ".mjs")) or os.path.samefile(path, args.committed):
                continue
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    m = redefined.search(line)
                    if m:
                        problems.append(f"{os.path.relpath(path, folder)}:{number}: sets {m.group(1)} itself; import it "
                                        "from constants.js")
    for p in problems:
        print(p)
    if problems:
        print(f"copy the build's module: cp {args.generated} {args.committed}")
        return 1
    print(f"{len(want)} constants agree with their C++ sources")
    return 0


if __name__ == "__main__":
    sys.exit(main())
