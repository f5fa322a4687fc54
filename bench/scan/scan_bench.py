#!/usr/bin/env python3
"""Measures the directory scan beside du -s, gdu -n and ncdu -o: see run.sh."""
import argparse
import os
import random
import re
import statistics
import subprocess
import sys
import tempfile
import time

FILES, FOLDERS = 1_000_000, 50_000


def make_tree(top):
    """50 folders of 999 folders each (50,000 with the 50), 20 files in each of the lower ones.
    Sizes vary from empty to 64 KiB; most files are sparse so that the tree costs little disk."""
    marker = os.path.join(top, ".complete")
    if os.path.exists(marker):
        return
    subprocess.run(["rm", "-rf", top], check=True)
    rng = random.Random(1)
    start = time.time()
    per_folder = FILES // (FOLDERS - 50)
    extra = FILES - per_folder * (FOLDERS - 50)
    made = 0
    for a in range(50):
        for b in range(999):
            d = os.path.join(top, f"a{a:02d}", f"b{b:03d}")
            os.makedirs(d)
            count = per_folder + (1 if a * 999 + b < extra else 0)
            for f in range(count):
                fd = os.open(os.path.join(d, f"file{f:02d}.dat"), os.O_WRONLY | os.O_CREAT, 0o644)
                size = int(rng.paretovariate(1.2) * 200) % 65536
                if f % 10 == 0 and size:
                    os.write(fd, b"x" * min(size, 4096))
                if size > 4096 or f % 10:
                    os.ftruncate(fd, size)
                os.close(fd)
                made += 1
    open(marker, "w").close()
    print(f"made {made} files in {FOLDERS} folders under {top} in {time.time() - start:.0f} s", file=sys.stderr)


def entries_of(folder):
    out = subprocess.run(["find", folder], capture_output=True, check=False).stdout
    return out.count(b"\n")


def timed(cmd, capture_stderr=False):
    start = time.perf_counter()
    r = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    if r.returncode not in (0, 1):
        sys.exit(f"{' '.join(cmd)} failed: {r.stderr.decode(errors='replace')[-400:]}")
    return seconds, r.stderr.decode(errors="replace")


def peak_kb(cmd):
    r = subprocess.run(["/usr/bin/time", "-f", "%M"] + cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return int(r.stderr.decode().strip().splitlines()[-1])


def scan_seconds(stderr):
    m = re.search(r"petalon:\s+scan\s+([0-9.]+) s", stderr)
    return float(m.group(1)) if m else float("nan")


def bench(folder, label, args, scratch):
    entries = entries_of(folder)
    cores = os.cpu_count()
    svg = os.path.join(scratch, "out.svg")
    commands = {
        "petalon (whole command, SVG)": [args.petalon, folder, "-o", svg, "--timings"],
        "gdu -n": ["gdu", "-n", "-p", folder],
        "ncdu -0 -o": ["ncdu", "-0", "-o", os.path.join(scratch, "ncdu.json"), folder],
        "du -s": ["du", "-s", folder],
    }
    thread_counts = sorted({1, 2, 4, 8, cores})
    for t in thread_counts:
        commands[f"petalon scan, {t} threads"] = [args.petalon, folder, "--threads", str(t), "-o",
                                                   os.path.join(scratch, "out.ncdu.json"), "--timings"]
    for cmd in commands.values():  # warm the cache and every program
        timed(cmd)
    wall = {k: [] for k in commands}
    scan = {k: [] for k in commands}
    for _ in range(args.runs):
        for name, cmd in commands.items():
            seconds, err = timed(cmd)
            wall[name].append(seconds)
            scan[name].append(scan_seconds(err))
    med = {k: statistics.median(v) for k, v in wall.items()}
    scan_alone = statistics.median(scan["petalon (whole command, SVG)"])
    gdu = med["gdu -n"]
    print(f"\n### {label}: {entries:,} entries, {args.runs} runs each, alternating, medians, {cores} cores\n")
    print("| what | seconds | entries/s | vs gdu -n |")
    print("|---|---|---|---|")
    print(f"| petalon scan alone (--timings, all cores) | {scan_alone:.3f} | {entries / scan_alone:,.0f} | {scan_alone / gdu:.2f}× |")
    for name in ["petalon (whole command, SVG)", "gdu -n", "ncdu -0 -o", "du -s"]:
        print(f"| {name} | {med[name]:.3f} | {entries / med[name]:,.0f} | {med[name] / gdu:.2f}× |")
    for t in thread_counts:
        s = statistics.median(scan[f"petalon scan, {t} threads"])
        print(f"| petalon scan alone, --threads {t} | {s:.3f} | {entries / s:,.0f} | {s / gdu:.2f}× |")

    empty = tempfile.mkdtemp(dir=scratch)
    print("\n| build | peak RSS (MiB), SVG | bytes per scanned entry (less an empty folder's run) |")
    print("|---|---|---|")
    builds = [("this", args.petalon)] + ([("baseline", args.baseline)] if args.baseline else [])
    for name, exe in builds:
        kb = statistics.median(peak_kb([exe, folder, "-o", svg]) for _ in range(3))
        base = peak_kb([exe, empty, "-o", svg])
        print(f"| {name} | {kb / 1024:.0f} | {(kb - base) * 1024 / entries:.0f} |")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--petalon", required=True)
    p.add_argument("--baseline")
    p.add_argument("--runs", type=int, default=5)
    p.add_argument("--tree", required=True)
    p.add_argument("--only", choices=["tree", "usr"])
    args = p.parse_args()
    with tempfile.TemporaryDirectory(prefix="petalon-bench-scan.") as scratch:
        if args.only != "usr":
            make_tree(args.tree)
            bench(args.tree, f"generated tree ({FILES:,} files in {FOLDERS:,} folders)", args, scratch)
        if args.only != "tree":
            bench("/usr", "/usr", args, scratch)


if __name__ == "__main__":
    main()
