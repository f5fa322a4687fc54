"""The engine runs without the interpreter's lock (other threads go on, and several may draw at
once), and Ctrl-C stops it (a folder's scan included) with KeyboardInterrupt."""
import signal
import threading
import time

import numpy as np
import pandas as pd
import pytest

import petalon


def test_other_threads_run_while_the_engine_works():
    rng = np.random.default_rng(1)
    n = 300_000
    frame = pd.DataFrame({"a": rng.integers(0, 50, n).astype(str), "b": rng.integers(0, 500, n).astype(str),
                          "v": rng.random(n)})
    done = threading.Event()
    figures = []

    def draw():
        figures.append(petalon.sunburst(frame, path=["a", "b"], values="v"))
        figures[0].to_png()
        done.set()

    worker = threading.Thread(target=draw)
    worker.start()
    counted = 0
    while not done.is_set():
        counted += 1
        time.sleep(0)
    worker.join()
    assert figures and counted > 1000, f"{counted} turns of this thread while the engine ran"


def test_ctrl_c_stops_a_scan(tmp_path):
    main = threading.get_ident()
    timer = threading.Timer(0.05, signal.pthread_kill, (main, signal.SIGINT))
    started = time.monotonic()
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            # Long enough to be under way when the signal comes: a scan of /usr on one thread.
            petalon.sunburst("/usr", threads=1)
    finally:
        timer.cancel()
    assert time.monotonic() - started < 5
    # The interpreter and the engine go on as before.
    assert petalon.sunburst({"name": "r", "size": 1}).nodes["name"].tolist() == ["r"]


def test_threads_draw_at_once_as_one_after_another():
    frames = [pd.DataFrame({"a": [f"g{i % 7}" for i in range(3000)], "b": [f"x{i % 101}" for i in range(3000)],
                            "v": np.arange(3000.0) + k}) for k in range(8)]
    alone = [petalon.sunburst(f, path=["a", "b"], values="v", title=f"t{k}").to_json() for k, f in enumerate(frames)]
    together = [None] * len(frames)

    def draw(k):
        together[k] = petalon.sunburst(frames[k], path=["a", "b"], values="v", title=f"t{k}").to_json()

    threads = [threading.Thread(target=draw, args=(k,)) for k in range(len(frames))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert together == alone
