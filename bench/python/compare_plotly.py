#!/usr/bin/python3
"""petalon.sunburst beside plotly express's px.sunburst on the same DataFrames of three path
columns and a value: the time to a written page (petalon: the call, the explorer's HTML and an
SVG; plotly: the call and write_html), each run's peak memory, and the time to the first picture
of each page in Debian's chromium (first_picture.mjs). Then --dask-rows rows summed through Dask
on a LocalCluster of worker processes. Each measurement runs in a process of its own.

    PYTHONPATH=build/python /usr/bin/python3 bench/python/compare_plotly.py [--rows 10000 100000 1000000]
        [--plotly-max-rows 100000] [--dask-rows 10000000] [--out build/bench-python]
"""
import argparse
import json
import os
import resource
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))


def frame(rows, seed=1):
    """Three path columns (12 regions, 30 countries each, cities by the thousand) and a value."""
    import numpy as np
    import pandas as pd

    rng = np.random.default_rng(seed)
    regions = np.array([f"region {i}" for i in range(12)])
    countries = np.array([f"country {i}" for i in range(30)])
    cities = np.array([f"city {i}" for i in range(max(10, rows // 400))])
    return pd.DataFrame({
        "region": regions[rng.integers(0, len(regions), rows)],
        "country": countries[rng.integers(0, len(countries), rows)],
        "city": cities[rng.integers(0, len(cities), rows)],
        "sales": rng.random(rows) * 1000,
    })


def peak_mib():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024


def one(tool, rows, out):
    """Runs one measurement in this process and prints it as JSON."""
    data = frame(rows)
    if tool == "petalon":
        import petalon
    else:
        import plotly.express as px
    before = peak_mib()
    started = time.perf_counter()
    if tool == "petalon":
        fig = petalon.sunburst(data, path=["region", "country", "city"], values="sales")
        fig.write(os.path.join(out, f"petalon-{rows}.html"))
        to_page = time.perf_counter() - started
        fig.write(os.path.join(out, f"petalon-{rows}.svg"))
        nodes = fig._drawing.node_count
        png_started = time.perf_counter()
        fig.write(os.path.join(out, f"petalon-{rows}.png"))
        png = time.perf_counter() - png_started
    else:
        fig = px.sunburst(data, path=["region", "country", "city"], values="sales")
        fig.write_html(os.path.join(out, f"plotly-{rows}.html"), include_plotlyjs=True, auto_open=False)
        to_page = time.perf_counter() - started
        nodes = len(fig.data[0].ids)
        png = None  # plotly writes PNG through kaleido, which Debian does not package
    total = time.perf_counter() - started - (png or 0)
    print(json.dumps({"tool": tool, "rows": rows, "nodes": nodes, "to_page": to_page, "total": total,
                      "peak_mib": peak_mib(), "peak_before_mib": before, "png": png,
                      "html_mib": os.path.getsize(os.path.join(out, f"{tool}-{rows}.html")) / 2**20}))


def dask_run(rows, workers):
    """rows made and summed on a LocalCluster of worker processes; prints the time as JSON."""
    import dask.dataframe as dd
    import distributed
    import petalon

    partitions = max(1, rows // 500_000)
    per = rows // partitions
    with distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, distributed.Client(cluster):
        table = dd.from_map(lambda i: frame(per, seed=i), list(range(partitions)))
        started = time.perf_counter()
        fig = petalon.sunburst(table, path=["region", "country", "city"], values="sales")
        fig.to_png()
        seconds = time.perf_counter() - started
    print(json.dumps({"tool": "petalon on Dask", "rows": partitions * per, "workers": workers,
                      "nodes": fig._drawing.node_count, "seconds": seconds, "client_peak_mib": peak_mib()}))


def child(*args, timeout):
    try:
        done = subprocess.run([sys.executable, __file__, *map(str, args)], capture_output=True, text=True,
                              timeout=timeout)
    except subprocess.TimeoutExpired:
        return {"timeout": timeout}
    if done.returncode != 0:
        return {"error": done.stderr.strip().splitlines()[-1]}
    return json.loads(done.stdout.strip().splitlines()[-1])


def first_picture(tool, page, timeout):
    """The time to the first picture of a page, as first_picture.mjs prints it."""
    try:
        shown = subprocess.run(["node", os.path.join(HERE, "first_picture.mjs"), os.environ.get(
            "CHROMIUM", "/usr/bin/chromium"), tool, page], capture_output=True, text=True, timeout=timeout + 30,
            env={**os.environ, "TIMEOUT_MS": str(timeout * 1000)})
    except subprocess.TimeoutExpired:
        return f"over {timeout} s"
    if shown.returncode != 0 and "Timeout" in shown.stderr:
        return f"over {timeout} s"
    return shown.stdout.strip() or shown.stderr.strip().splitlines()[-1]


def _seconds(text):
    try:
        return float(text.split()[0])
    except ValueError:
        return float("inf")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rows", type=int, nargs="*", default=[10_000, 100_000, 1_000_000])
    parser.add_argument("--plotly-max-rows", type=int, default=1_000_000)
    parser.add_argument("--dask-rows", type=int, default=10_000_000)
    parser.add_argument("--dask-workers", type=int, default=4)
    parser.add_argument("--out", default=os.path.join(REPO, "build", "bench-python"))
    parser.add_argument("--timeout", type=int, default=600, help="seconds for one run of a tool")
    parser.add_argument("--page-timeout", type=int, default=120, help="seconds for a page's first picture")
    parser.add_argument("--one", nargs=2, metavar=("TOOL", "ROWS"), help=argparse.SUPPRESS)
    parser.add_argument("--dask", nargs=2, type=int, metavar=("ROWS", "WORKERS"), help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.one:
        return one(args.one[0], int(args.one[1]), args.out)
    if args.dask:
        return dask_run(*args.dask)

    args.out = os.path.abspath(args.out)
    os.makedirs(args.out, exist_ok=True)
    pages = []
    print("| rows | nodes | tool | to a written page | with the SVG too | peak memory (the run's part) | page "
          "| first picture | PNG after |")
    print("|---:|---:|---|---:|---:|---:|---:|---:|---:|")
    for rows in args.rows:
        for tool in ("petalon", "plotly"):
            if tool == "plotly" and rows > args.plotly_max_rows:
                continue
            r = child("--one", tool, rows, "--out", args.out, timeout=args.timeout)
            if "nodes" not in r:
                print(f"| {rows:,} | | {tool} | {r} | | | | | |", flush=True)
                continue
            page = os.path.join(args.out, f"{tool}-{rows}.html")
            # The better of two (the first start of the browser is slower); one when it timed out.
            first = first_picture(tool, page, args.page_timeout)
            if _seconds(first) < args.page_timeout:
                first = min(first, first_picture(tool, page, args.page_timeout), key=_seconds)
            total = f"{r['total']:.2f} s" if tool == "petalon" else ""
            print(f"| {rows:,} | {r['nodes']:,} | {tool} | {r['to_page']:.2f} s | {total} | {r['peak_mib']:.0f} MiB "
                  f"({r['peak_mib'] - r['peak_before_mib']:+.0f}) | {r['html_mib']:.1f} MiB | {first} | "
                  f"{'no kaleido' if r['png'] is None else format(r['png'], '.2f') + ' s'} |", flush=True)
    if args.dask_rows:
        r = child("--dask", args.dask_rows, args.dask_workers, timeout=args.timeout)
        print(f"\nDask: {json.dumps(r)}")


if __name__ == "__main__":
    main()
