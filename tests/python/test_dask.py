"""A Dask DataFrame is summed by its path on a cluster of worker processes and gives the tree that
pandas gives on the same rows."""
import numpy as np
import pandas as pd
import pytest

import petalon

dd = pytest.importorskip("dask.dataframe", reason="python3-dask is in scripts/install-deps.sh")
distributed = pytest.importorskip("distributed")


def rows(n, seed=7):
    rng = np.random.default_rng(seed)
    frame = pd.DataFrame({
        "continent": rng.choice(["Africa", "Asia", "Europe"], n),
        "country": rng.choice([f"c{i}" for i in range(12)], n),
        "city": rng.choice([f"town {i}" for i in range(40)], n),
        "people": rng.integers(1, 1000, n).astype(float),
    })
    frame.loc[::97, "city"] = None  # paths that end a level early
    frame.loc[5, "people"] = None
    # A path whose only row has no weight.
    frame.loc[len(frame)] = ["Oceania", "c0", "town 0", None]
    return frame


def tree(fig):
    """{path of names: (layout weight, input value)} of every node."""
    nodes = fig.nodes
    names, parents = nodes["name"].to_dict(), nodes["parent"].to_dict()

    def path(i):
        parts = []
        while i is not pd.NA and not pd.isna(i):
            parts.append(names[i])
            i = parents[i]
        return "/".join(reversed(parts))

    return {path(i): (row.weight, row.value) for i, row in nodes.iterrows()}


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster:
        with distributed.Client(cluster) as c:
            yield c


@pytest.mark.filterwarnings("ignore::petalon.PetalonWarning", "ignore::DeprecationWarning")
@pytest.mark.parametrize("options,partitions", [({}, 6), ({}, 17), ({"max_depth": 2}, 6), ({"count": True}, 17)],
                         ids=["values", "values combined in parts", "max_depth", "count combined in parts"])
def test_dask_on_worker_processes_gives_the_pandas_tree(client, options, partitions):
    frame = rows(20000)
    values = None if options.get("count") else "people"
    path = ["continent", "country", "city"]
    got = tree(petalon.sunburst(dd.from_pandas(frame, npartitions=partitions), path=path, values=values, **options))
    cut = path[: options.get("max_depth", 3)]
    expected = tree(petalon.sunburst(frame, path=cut, values=values,
                                     **{k: v for k, v in options.items() if k != "max_depth"}))
    assert got.keys() == expected.keys()
    for key, (weight, value) in expected.items():
        assert got[key][0] == pytest.approx(weight, rel=1e-12, nan_ok=True), key
        assert got[key][1] == pytest.approx(value, rel=1e-12, nan_ok=True), key
    assert client.run(lambda: 1).__len__() == 2, "two worker processes"
