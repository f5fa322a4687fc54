#!/usr/bin/env python3
"""Soak test of the petalon command: many runs on random small trees (fixed seed), then one run on
a big tree. Every run must exit 0 and write its output. Peak resident memory must stay within
BUDGET bytes per node: for the big tree in all; for small trees above the command's baseline (a
one-node tree) plus SLACK for its fixed-size buffers. Chains and deep trees draw nearly every node
as a whole ring of over a hundred points, so their budget is DEEP_BUDGET. Per shape, the figures
include the slope of peak memory against the node count (least squares), the cost of one more node.
Exits 1 if any run failed or went over its budget.

  soak.py --petalon build/petalon [--runs 1000] [--big-nodes 2000000] [--seed 7]"""
import argparse
import importlib.util
import os
import random
import re
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SHAPES = ["random", "wide", "deep", "chain", "star"]
FORMATS = ["svg", "json", "tsv"]


def load_generator(path):
    found = importlib.util.spec_from_file_location("gen_tree", path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def generate(gen, path, nodes, seed, shape):
    """Writes what `gen_tree.py --nodes nodes --seed seed --shape shape --out path` writes."""
    rng = random.Random(seed)
    parent = gen.make_parents(nodes, shape, rng, 12)
    with open(path, "w") as out:
        gen.write_tree(parent, rng, out)


def timed_run(argv):
    """Runs argv under /usr/bin/time -v; returns (exit status, peak RSS in bytes, wall seconds, stderr)."""
    start = time.monotonic()
    r = subprocess.run(["/usr/bin/time", "-v"] + argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, text=True, errors="replace")
    wall = time.monotonic() - start
    rss = re.search(r"Maximum resident set size \(kbytes\): (\d+)", r.stderr)
    status = re.search(r"Exit status: (\d+)", r.stderr)
    signal = re.search(r"Command terminated by signal (\d+)", r.stderr)
    code = -int(signal.group(1)) if signal else int(status.group(1)) if status else r.returncode
    return code, int(rss.group(1)) * 1024 if rss else 0, wall, r.stderr


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--petalon", required=True)
    ap.add_argument("--gen", default="/work/shared/peer/gen_tree.py", help="the tree generator")
    ap.add_argument("--runs", type=int, default=1000)
    ap.add_argument("--max-nodes", type=int, default=2000, help="largest small tree")
    ap.add_argument("--big-nodes", type=int, default=2_000_000)
    ap.add_argument("--seed", type=int, default=7)
    ap.add_argument("--budget", type=int, default=700, help="bytes of peak memory per node")
    ap.add_argument("--deep-budget", type=int, default=5000, help="bytes per node for chain and deep trees")
    ap.add_argument("--slack", type=int, default=4 << 20, help="bytes of fixed buffers allowed on small trees")
    a = ap.parse_args()
    petalon = os.path.abspath(a.petalon)
    gen = load_generator(a.gen)
    rng = random.Random(a.seed)
    failures = []

    with tempfile.TemporaryDirectory(prefix="petalon-soak-") as tmp:
        tmp = Path(tmp)
        one = tmp / "one.json"
        generate(gen, one, 1, a.seed, "random")
        baseline = statistics.median(timed_run([petalon, str(one), "-o", str(tmp / "one.svg")])[1] for _ in range(5))

        by_shape = {shape: [] for shape in SHAPES}
        walls, node_total = [], 0
        start = time.monotonic()
        for i in range(a.runs):
            nodes = rng.randint(1, a.max_nodes)
            shape = SHAPES[i % len(SHAPES)]
            fmt = FORMATS[(i // len(SHAPES)) % len(FORMATS)]
            tree, output = tmp / "tree.json", tmp / ("out." + fmt)
            generate(gen, tree, nodes, a.seed * 100_003 + i, shape)
            argv = [petalon, str(tree), "-o", str(output)] + (["--equal-thickness"] if rng.random() < 0.3 else [])
            code, rss, wall, err = timed_run(argv)
            node_total += nodes
            walls.append(wall)
            by_shape[shape].append((nodes, rss))
            budget = a.deep_budget if shape in ("chain", "deep") else a.budget
            if code != 0 or not output.exists() or output.stat().st_size == 0:
                failures.append("run %d (%d nodes, %s, %s): exit %d: %s" % (i, nodes, shape, fmt, code, err.strip()[:300]))
            elif rss - baseline > a.slack + budget * nodes:
                failures.append("run %d (%d nodes, %s, %s): peak %d bytes, %d above the baseline" % (
                    i, nodes, shape, fmt, rss, rss - baseline))
            output.unlink(missing_ok=True)
        small_time = time.monotonic() - start
        print("small trees: %d runs of up to %d nodes, %d nodes in all, %.1f s (median %.1f ms a run), %d failed" % (
            a.runs, a.max_nodes, node_total, small_time, statistics.median(walls) * 1000, len(failures)))
        print("  baseline peak RSS (one node) %.1f MiB" % (baseline / 2**20))
        for shape, runs in by_shape.items():
            if len(runs) < 2:
                continue
            xs, ys = [r[0] for r in runs], [r[1] for r in runs]
            slope, intercept = statistics.linear_regression(xs, ys)
            print("  %-6s %3d runs: peak RSS %5.1f-%5.1f MiB, slope %5.0f bytes/node, intercept %.1f MiB" % (
                shape, len(runs), min(ys) / 2**20, max(ys) / 2**20, slope, intercept / 2**20))

        if a.big_nodes:
            big = tmp / "big.json"
            subprocess.run([sys.executable, a.gen, "--nodes", str(a.big_nodes), "--seed", str(a.seed), "--shape",
                            "random", "--out", str(big)], check=True)
            output = tmp / "big.svg"
            code, rss, wall, err = timed_run([petalon, str(big), "-o", str(output)])
            per_node = rss / a.big_nodes
            print("big tree: %d nodes (%.0f MB of JSON), exit %d, %.2f s, peak RSS %.1f MiB = %.0f bytes/node "
                  "(budget %d)" % (a.big_nodes, big.stat().st_size / 1e6, code, wall, rss / 2**20, per_node, a.budget))
            if code != 0 or not output.exists():
                failures.append("big tree: exit %d: %s" % (code, err.strip()[:300]))
            elif per_node > a.budget:
                failures.append("big tree: %.0f bytes/node above the budget" % per_node)

    for f in failures[:20]:
        print("FAIL " + f)
    print("soak passed" if not failures else "soak FAILED (%d)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
