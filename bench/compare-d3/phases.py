#!/usr/bin/env python3
"""Medians of a run's phases (`--timings`) and of its wall time and peak memory, for one or more
petalon builds alternated run by run, so that the figures of a change stand beside those of the
build before it:

    bench/compare-d3/phases.py [--runs N] [--cpus LIST] --tree FILE --output EXT[,EXT...] [--build DIR ...]
                               [--picture-args "ARGS"] [-- ARGS]

EXT is the output's extension (svg, json, html, ...); several are alternated too, so that two
outputs of one build can be compared. ARGS go to every petalon run; --picture-args only to the
SVG, PNG and PDF runs (e.g. "--min-angle 0", which the other outputs refuse). --cpus runs every
command under `taskset -c LIST`.
"""
import argparse, os, re, statistics, subprocess, sys, tempfile

parser = argparse.ArgumentParser()
parser.add_argument("--runs", type=int, default=5)
parser.add_argument("--cpus", default="")
parser.add_argument("--tree", required=True)
parser.add_argument("--output", required=True)
parser.add_argument("--build", action="append", default=[])
parser.add_argument("--picture-args", default="")
parser.add_argument("args", nargs=argparse.REMAINDER)
opts = parser.parse_args()
builds = opts.build or [os.path.join(os.path.dirname(__file__), "..", "..", "build")]
extra = [a for a in opts.args if a != "--"]
pin = ["taskset", "-c", opts.cpus] if opts.cpus else []

PHASE = re.compile(r"^petalon: +(\S+) +([0-9.]+) s", re.M)
outputs = opts.output.split(",")
runs = [(b, o) for b in builds for o in outputs]
figures = {r: {} for r in runs}
with tempfile.TemporaryDirectory() as scratch:
    timing = os.path.join(scratch, "time.txt")
    for _ in range(opts.runs):
        for b, o in runs:
            out = os.path.join(scratch, "out." + o)
            own = opts.picture_args.split() if o in ("svg", "png", "pdf") else []
            cmd = pin + ["/usr/bin/time", "-f", "%e %M", "-o", timing, os.path.join(b, "petalon"), opts.tree, "-o", out, "--timings"] + extra + own
            run = subprocess.run(cmd, capture_output=True, text=True)
            if run.returncode != 0:
                sys.exit(f"{' '.join(cmd)} failed:\n{run.stderr}")
            wall, kib = open(timing).read().split()
            f = figures[(b, o)]
            f.setdefault("wall", []).append(float(wall))
            f.setdefault("peak MiB", []).append(int(kib) / 1024)
            for phase, seconds in PHASE.findall(run.stderr):
                f.setdefault(phase, []).append(float(seconds))

with open("/proc/loadavg") as l:
    load = " ".join(l.read().split()[:3])
args = " ".join(extra + ([f"(pictures: {opts.picture_args})"] if opts.picture_args else []))
print(f"{opts.tree} -> .{opts.output} {args}, {opts.runs} runs alternated{', cpus ' + opts.cpus if opts.cpus else ''}; load after: {load}")
keys = list(next(iter(figures.values())).keys())
name = lambda b: os.path.basename(os.path.dirname(os.path.abspath(b))) or b
print(f"{'':12}" + "".join(f"{name(b) + (' .' + o if len(outputs) > 1 else ''):>18}" for b, o in runs))
for k in keys:
    print(f"{k:12}" + "".join(f"{statistics.median(figures[r][k]):>18.3f}" if k in figures[r] else f"{'-':>18}" for r in runs))
