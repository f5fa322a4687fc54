"""The notebook in examples/ executed as Jupyter runs it (nbclient, Debian's ipykernel): every cell
runs, and the figures' display data hold the explorer's page inline, with the SVG and PNG beside
it for front ends that show static pictures. The page shown is kept in WORK_DIR for the browser
test (notebook_page.test.mjs)."""
import html
import os
import re

import nbformat
import pytest
from nbclient import NotebookClient

import petalon

SOURCE = os.environ.get("PETALON_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))
WORK = os.environ.get("WORK_DIR")


@pytest.mark.slow
def test_the_example_notebook_shows_the_explorer_inline(tmp_path):
    notebook = nbformat.read(os.path.join(SOURCE, "examples", "petalon.ipynb"), as_version=4)
    NotebookClient(notebook, timeout=120, kernel_name="python3", resources={"metadata": {"path": str(tmp_path)}}).execute()
    displays = [output for cell in notebook.cells if cell.cell_type == "code" for output in cell.outputs
                if output.output_type == "execute_result" and "text/html" in output.data]
    errors = [o for cell in notebook.cells if cell.cell_type == "code" for o in cell.outputs if o.output_type == "error"]
    assert not errors, errors
    figures = [d for d in displays if "petalon-explorer" in d.data["text/html"]]
    assert len(figures) == 3, [d.data.get("text/plain") for d in displays]
    for figure in figures:
        frame = figure.data["text/html"]
        page = html.unescape(re.fullmatch(r'<iframe class="petalon-explorer" srcdoc="([^"]*)" .*</iframe>', frame,
                                          re.S).group(1))
        assert page.startswith("<!DOCTYPE html>") and "<script" in page
        assert not re.search(r'(src|href)="(https?:)?//', page), "the page loads nothing from the network"
        assert figure.data["image/svg+xml"].lstrip().startswith("<?xml")
        assert "image/png" in figure.data
        assert figure.data["text/plain"].startswith("<petalon.Figure of")
    # The first figure's table of nodes came back as a DataFrame.
    assert any("start_angle" in d.data["text/html"] and "<table" in d.data["text/html"] for d in displays)
    if WORK:
        os.makedirs(os.path.join(WORK, "notebook"), exist_ok=True)
        with open(os.path.join(WORK, "notebook", "output.html"), "w", encoding="utf-8") as f:
            f.write("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>notebook output</title></head>"
                    f"<body style=\"margin: 0\"><div class=\"output\">{figures[0].data['text/html']}</div></body></html>\n")


def test_a_large_page_is_not_inlined(monkeypatch):
    fig = petalon.sunburst({"k": ["a", "b"], "v": [1, 2]}, path=["k"], values="v")
    assert fig._repr_html_().startswith("<iframe")
    monkeypatch.setattr(petalon._figure, "INLINE_PAGE_BYTES", 1000)
    shown = fig._repr_html_()
    assert shown.startswith("<?xml") and "<svg" in shown and "fig.write(&quot;tree.html&quot;)" in shown.replace(
        '"', "&quot;")
