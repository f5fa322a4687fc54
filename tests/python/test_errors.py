"""Errors raise ValueError (petalon.InputError or petalon.UsageError) with the command's message,
warnings arrive as PetalonWarning with its text, and a failed write leaves nothing behind."""
import math
import os
import warnings

import pandas as pd
import pytest

import petalon
from conftest import run_command

TABLE = pd.DataFrame({"a": ["x", "x", "y"], "b": ["p", "q", "r"], "v": [1.0, 2.0, 3.0]})


def csv(tmp, frame=TABLE, name="t.csv"):
    frame.to_csv(tmp / name, index=False)
    return tmp / name


# (name, the call on a scratch folder, the exception, the command line whose message it carries
# or a pattern of the message)
ERRORS = [
    ("an option's value", lambda tmp: petalon.sunburst(TABLE, path=["a", "b"], branch_values="sometimes"),
     petalon.UsageError, lambda tmp: [csv(tmp), "--path", "a,b", "--branch-values", "sometimes"]),
    ("an option the input does not take", lambda tmp: petalon.sunburst(csv(tmp), children_key="kids"),
     petalon.UsageError, lambda tmp: [csv(tmp), "--children-key", "kids"]),
    ("a weight column no leaf has", lambda tmp: petalon.sunburst(csv(tmp), path=["a", "b"], values="w"),
     petalon.InputError, lambda tmp: [csv(tmp), "--path", "a,b", "--weight", "w"]),
    ("a file that is not there", lambda tmp: petalon.sunburst(tmp / "missing.csv"),
     petalon.InputError, lambda tmp: [tmp / "missing.csv"]),
    ("a table that is not a tree", lambda tmp: petalon.sunburst(csv(tmp, pd.DataFrame(
        {"id": ["a", "b"], "parent": ["b", "a"], "size": [1, 2]}), "cycle.csv")),
     petalon.InputError, lambda tmp: [tmp / "cycle.csv"]),
    ("a path column that is missing", lambda tmp: petalon.sunburst(TABLE, path=["a", "c"]),
     petalon.InputError, r"^DataFrame: --path c: no such column; found: a, b, v$"),
    ("a repeated id in a DataFrame", lambda tmp: petalon.sunburst(
        pd.DataFrame({"k": ["r", "x", "x"], "p": ["", "r", "r"], "n": [0, 1, 2]}), ids="k", parents="p", values="n"),
     petalon.InputError, r"^DataFrame: row 2: .*\"x\""),
    ("an infinite weight in a DataFrame", lambda tmp: petalon.sunburst(
        pd.DataFrame({"k": ["a", "b"], "v": [1.0, math.inf]}), path=["k"], values="v"),
     petalon.InputError, r"^DataFrame: row 1: column \"v\": expected a finite number, found inf$"),
    ("a text weight in a DataFrame", lambda tmp: petalon.sunburst(
        pd.DataFrame({"k": ["a", "b"], "v": ["1", "lots"]}), path=["k"], values="v"),
     petalon.InputError, r"^DataFrame: row 1: column \"v\": expected a number, found \"lots\"$"),
    ("an unknown option", lambda tmp: petalon.sunburst(TABLE, path=["a"], colour="red"),
     petalon.UsageError, r"--colour"),
    ("the output chosen by the call", lambda tmp: petalon.sunburst(TABLE, path=["a"], output="x.svg"),
     TypeError, r"fig.write"),
]


@pytest.mark.parametrize("case", ERRORS, ids=[c[0] for c in ERRORS])
def test_errors_carry_the_commands_message(case, tmp_path):
    name, call, kind, expected = case
    with pytest.raises(kind) as raised:
        call(tmp_path)
    if isinstance(expected, str):
        assert raised.match(expected), str(raised.value)
        return
    status, _, stderr = run_command(*expected(tmp_path), "-o", tmp_path / "out.svg", check=False)
    assert status != 0 and not (tmp_path / "out.svg").exists()
    message = stderr.removeprefix("petalon: ").split("\nRun with --help")[0].rstrip("\n")
    assert str(raised.value) == message
    assert isinstance(raised.value, ValueError)


def test_warnings_arrive_as_python_warnings(tmp_path):
    tree = tmp_path / "t.json"
    tree.write_text('{"name": "r", "children": [{"name": "a", "size": 3}, {"name": "b"}, '
                    '{"name": "c", "size": 2, "children": [{"name": "d", "size": 1}]}]}')
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        petalon.sunburst(tree)
    _, _, stderr = run_command(tree, "-o", tmp_path / "t.svg")
    assert [str(w.message) for w in caught] == [line.removeprefix("petalon: ") for line in stderr.splitlines()]
    assert len(caught) == 2 and all(w.category is petalon.PetalonWarning for w in caught)
    assert all(w.filename == __file__ for w in caught), "the warning points at the caller"


def test_failed_writes_leave_nothing(tmp_path):
    fig = petalon.sunburst(TABLE, path=["a", "b"], values="v")
    with pytest.raises(petalon.UsageError, match="cannot tell the output format"):
        fig.write(tmp_path / "picture.gif")
    with pytest.raises(OSError):
        fig.write(tmp_path / "no such folder" / "t.svg")
    (tmp_path / "kept.svg").write_text("old")
    with pytest.raises(petalon.UsageError, match="a PNG is at most"):
        petalon.sunburst(TABLE, path=["a"], size=40000).write(tmp_path / "kept.png")
    assert sorted(os.listdir(tmp_path)) == ["kept.svg"]


def test_every_format_by_its_extension(tmp_path):
    fig = petalon.sunburst(TABLE, path=["a", "b"], values="v", title="T")
    signatures = {"svg": b"<?xml", "png": b"\x89PNG", "pdf": b"%PDF", "html": b"<!DOCTYPE html",
                  "explorer.bin": b"petalon-explorer-data", "json": b'{"nodes"', "tsv": b"id\t",
                  "ncdu.json": b"[1,"}
    for extension, start in signatures.items():
        fig.write(tmp_path / f"t.{extension}")
        assert (tmp_path / f"t.{extension}").read_bytes().startswith(start), extension
    assert fig.to_png() == (tmp_path / "t.png").read_bytes()
    assert fig.to_pdf()[:5] == b"%PDF-"
    assert fig.to_svg().encode() == (tmp_path / "t.svg").read_bytes()
    fig.write(tmp_path / "named.out", format="svg")
    assert (tmp_path / "named.out").read_bytes() == (tmp_path / "t.svg").read_bytes()
