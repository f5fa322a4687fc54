"""Each kind of data through petalon.sunburst against the same data through the command: the
same JSON and the same SVG, byte for byte; .nodes agrees with the JSON output."""
import json
import math

import numpy as np
import pandas as pd
import pytest

import petalon
from conftest import run_command

SALES = pd.DataFrame({
    "region": ["Europe", "Europe", "Europe", "Americas", "Americas", "Asia"],
    "country": ["France", "France", "Italy", "Canada", "Peru", "Japan"],
    "city": ["Paris", "Lyon", "Rome", "Toronto", None, "Osaka"],
    # Weights that text would round if it were written with fewer digits than it needs.
    "revenue": [1 / 3, 2.5, 1e-3 + 7, 12.0, 4.25, math.pi],
})

FLARE = {"name": "flare", "children": [
    {"name": "analytics", "children": [{"name": "cluster", "size": 3938}, {"name": "graph", "size": 3534}]},
    {"name": "vis", "children": [{"name": "axes", "size": 1302}, {"name": "Café ✓", "size": 9000}]},
    {"name": "util", "size": 5000},
]}

# plotly's own example of branchvalues (Eve's family), as ids, parents, labels and values.
FAMILY = pd.DataFrame({
    "person": ["Eve", "Cain", "Seth", "Enos", "Noam", "Abel", "Awan", "Enoch", "Azura"],
    "parent_of": ["", "Eve", "Eve", "Seth", "Seth", "Eve", "Eve", "Awan", "Eve"],
    "amount": [65, 14, 12, 10, 2, 6, 6, 4, 4],
})


def write_csv(frame, path):
    frame.to_csv(path, index=False, float_format=repr)
    return path


def folder(tmp):
    root = tmp / "tree"
    (root / "docs").mkdir(parents=True)
    (root / "docs" / "a.txt").write_bytes(b"x" * 5000)
    (root / "b.bin").write_bytes(b"y" * 20000)
    return root


# (name, the Python call on a scratch folder, the command's input and options on the same folder[,
# the command's picture options, which the layout's outputs do not take])
CASES = [
    ("DataFrame by path columns",
     lambda tmp: petalon.sunburst(SALES, path=["region", "country", "city"], values="revenue"),
     lambda tmp: [write_csv(SALES, tmp / "sales.csv"), "--path", "region,country,city", "--weight", "revenue",
                  "--root-name", "all"]),
    ("DataFrame by ids and parents, with branch values",
     lambda tmp: petalon.sunburst(FAMILY, ids="person", parents="parent_of", values="amount",
                                  branch_values="remainder"),
     lambda tmp: [write_csv(FAMILY.rename(columns={"person": "ids", "parent_of": "parents"}), tmp / "family.csv"),
                  "--weight", "amount", "--branch-values", "remainder", "--root-name", "all"]),
    ("DataFrame coloured by a number column with an empty cell",
     lambda tmp: petalon.sunburst(SALES.assign(margin=[0.1, 0.4, None, 0.2, 0.3, 0.25]), path=["region", "country"],
                                  values="revenue", color="margin"),
     lambda tmp: [write_csv(SALES.assign(margin=[0.1, 0.4, None, 0.2, 0.3, 0.25]), tmp / "sales.csv"),
                  "--path", "region,country", "--weight", "revenue", "--root-name", "all"], ["--color-by", "margin"]),
    ("DataFrame coloured by one of its path columns",
     lambda tmp: petalon.sunburst(SALES, path=["region", "country", "city"], values="revenue", color="country"),
     lambda tmp: [write_csv(SALES, tmp / "sales.csv"), "--path", "region,country,city", "--weight", "revenue",
                  "--root-name", "all"], ["--color-by", "country"]),
    ("dict of columns with a path column, counted",
     lambda tmp: petalon.sunburst({"path": ["a/b", "a/c", "a/b", "d"], "n": [1, 2, 3, 4]}, count=True),
     lambda tmp: [write_csv(pd.DataFrame({"path": ["a/b", "a/c", "a/b", "d"], "n": [1, 2, 3, 4]}), tmp / "p.csv"),
                  "--count", "--root-name", "all"]),
    ("nested dict in d3's form, equal thickness",
     lambda tmp: petalon.sunburst(FLARE, equal_thickness=True),
     lambda tmp: [write_json(FLARE, tmp / "data.json"), "--equal-thickness"]),
    ("list of records",
     lambda tmp: petalon.sunburst([{"id": 1, "name": "top"}, {"id": 2, "parent": 1, "name": "x", "size": 3},
                                   {"id": 3, "parent": 1, "name": "y", "size": 5}]),
     lambda tmp: [write_json([{"id": 1, "name": "top"}, {"id": 2, "parent": 1, "name": "x", "size": 3},
                              {"id": 3, "parent": 1, "name": "y", "size": 5}], tmp / "data.json")]),
    ("a file path, with picture options",
     lambda tmp: petalon.sunburst(write_csv(SALES, tmp / "sales.csv"), path=["region", "country"], values="revenue",
                                  title="Sales", max_depth=1, size=500),
     lambda tmp: [tmp / "sales.csv", "--path", "region,country", "--weight", "revenue"],
     ["--title", "Sales", "--max-depth", "1", "--size", "500"]),
    ("a folder to scan",
     lambda tmp: petalon.sunburst(folder(tmp), apparent_size=True),
     lambda tmp: [tmp / "tree", "--apparent-size"]),
]


def write_json(data, path):
    path.write_text(json.dumps(data))
    return path


@pytest.mark.parametrize("case", CASES, ids=[c[0] for c in CASES])
def test_same_output_as_the_command(case, tmp_path):
    name, call, arguments = case[:3]
    picture = case[3] if len(case) > 3 else []
    fig = call(tmp_path)
    args = arguments(tmp_path)
    for fmt in ("json", "svg"):
        _, expected, _ = run_command(*args, *(picture if fmt == "svg" else []), "--format", fmt, "-o", "-")
        got = fig.to_json() if fmt == "json" else fig.to_svg()
        assert got.encode() == expected, f"{name}: {fmt} differs from the command's"
    fig.write(tmp_path / "out.tsv")
    run_command(*args, "-o", tmp_path / "expected.tsv")
    assert (tmp_path / "out.tsv").read_bytes() == (tmp_path / "expected.tsv").read_bytes()


def test_nodes_agree_with_the_json_output():
    fig = petalon.sunburst(SALES, path=["region", "country", "city"], values="revenue")
    records = json.loads(fig.to_json())["nodes"]
    nodes = fig.nodes
    assert fig.layout is nodes
    assert list(nodes.columns) == ["id", "parent", "name", "depth", "weight", "value", "start_angle", "end_angle",
                                   "inner_radius", "outer_radius"]
    assert len(nodes) == len(records)
    for record in records:
        row = nodes.loc[record["id"]]
        assert row["name"] == record["name"]
        assert (None if pd.isna(row["parent"]) else int(row["parent"])) == record["parent"]
        assert row["depth"] == record["depth"]
        assert row["weight"] == record["weight"]
        for column, key in (("start_angle", "startAngle"), ("end_angle", "endAngle"), ("inner_radius", "innerRadius"),
                            ("outer_radius", "outerRadius")):
            assert row[column] == record[key], column
        np.testing.assert_allclose(fig.polygons[record["id"]], [p[:2] for p in record["polygon"]], rtol=1e-6)
    # The input's own totals, as tooltips show them: Europe is Paris, Lyon and Rome.
    europe = nodes[nodes["name"] == "Europe"].iloc[0]
    assert europe["value"] == pytest.approx(1 / 3 + 2.5 + 1e-3 + 7)
    # Sectors tile their parent: children's angles cover the parent's, in order.
    for parent_id, children in nodes.dropna(subset=["parent"]).groupby("parent"):
        parent = nodes.loc[parent_id]
        assert children["start_angle"].iloc[0] == pytest.approx(parent["start_angle"])
        assert children["end_angle"].iloc[-1] == pytest.approx(parent["end_angle"])
        assert (children["inner_radius"] > parent["outer_radius"]).all()


def test_numbers_reach_the_engine_as_numbers():
    # 0.1 + 0.2 is not 0.3: a text form with 15 digits would make it so.
    fig = petalon.sunburst(pd.DataFrame({"k": ["a", "b"], "v": [0.1 + 0.2, 0.3]}), path=["k"], values="v")
    weights = dict(zip(fig.nodes["name"], fig.nodes["weight"]))
    assert weights["a"] == 0.1 + 0.2 and weights["b"] == 0.3
    # Categories, integers and a path level that is a number.
    frame = pd.DataFrame({"year": [2020, 2020, 2021], "kind": pd.Categorical(["x", "y", "x"]), "n": [1, 2, 3]})
    names = set(petalon.sunburst(frame, path=["year", "kind"], values="n").nodes["name"])
    assert names == {"all", "2020", "2021", "x", "y"}
    # Columns as arrays and Series, and columns named by numbers.
    arrays = {"k": np.array(["a", "b", "a"]), "v": pd.Series([1.5, 2.0, 3.0])}
    assert petalon.sunburst(arrays, path=["k"], values="v").nodes["weight"].tolist() == [6.5, 4.5, 2.0]
    numbered = pd.DataFrame({0: ["a", "b"], 1: [3.0, 4.0]})
    assert petalon.sunburst(numbered, path=[0], values=1).nodes["weight"].tolist() == [7.0, 3.0, 4.0]
