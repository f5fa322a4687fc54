#!/usr/bin/env python3
"""The time --exclude adds to the scan of a chain of folders, by depth and by kind of pattern.

    bench/scan/exclude_depth.py [--petalon build/bin/petalon] [--depths 1000,3000,6000]

Each pattern matches nothing, so every tail of every path is in question. Not part of the tests."""
import argparse
import os
import subprocess
import tempfile
import time

PATTERNS = [[], ["cache"], ["*.o"], ["build*"], ["*tmp*"], ["[ab]*"]]


def chain(top: str, depth: int) -> None:
    fd = os.open(top, os.O_RDONLY | os.O_DIRECTORY)
    for _ in range(depth):
        os.mkdir("d", dir_fd=fd)
        inner = os.open("d", os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
        os.close(fd)
        fd = inner
    with open(os.open("f", os.O_WRONLY | os.O_CREAT, dir_fd=fd), "w") as f:
        f.write("x")
    os.close(fd)


def main() -> None:
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--petalon", default="build/bin/petalon")
    ap.add_argument("--depths", default="1000,3000,6000")
    args = ap.parse_args()
    print("%-8s %-10s %s" % ("depth", "pattern", "seconds"))
    for depth in map(int, args.depths.split(",")):
        with tempfile.TemporaryDirectory() as top:
            chain(top, depth)
            for patterns in PATTERNS:
                argv = [args.petalon, top, "--format", "json", "-o", "/dev/null"]
                for p in patterns:
                    argv += ["--exclude", p]
                start = time.monotonic()
                subprocess.run(argv, check=True, stderr=subprocess.DEVNULL)
                print("%-8d %-10s %.2f" % (depth, patterns[0] if patterns else "(none)", time.monotonic() - start), flush=True)
            subprocess.run(["rm", "-rf", top])


if __name__ == "__main__":
    main()
