"""The figure petalon.sunburst returns: the laid-out tree, written on demand in any format."""
import html
import os


class PetalonWarning(UserWarning):
    """What the command says on standard error about its input (a weight key taken, leaves without
    one, weights raised to the layout's floor, ...)."""


# The largest explorer page shown inline; a larger one would weigh down the notebook and its
# browser tab, and the SVG is shown instead.
INLINE_PAGE_BYTES = 4 << 20
# How tall the inline explorer is (it takes the output area's width).
INLINE_HEIGHT_PX = 560


class Figure:
    """A tree laid out as a sunburst.

    write(path) writes any output format, chosen by the extension as the command chooses it
    (.svg, .png, .pdf, .html, .explorer.bin, .json, .tsv, .ncdu.json), replaced atomically;
    to_svg(), to_html(), to_json(), to_tsv() give text and to_png(), to_pdf() bytes. nodes (also
    named layout) is the layout as a DataFrame, polygons each node's outline. In Jupyter it shows as the explorer.
    """

    def __init__(self, drawing):
        self._drawing = drawing
        self._nodes = None
        self._polygons = None
        self._renders = {}

    def write(self, path, format=None):
        """Writes the figure to path in the format its extension (or format=) names."""
        self._drawing.write(os.fspath(path), format or "")

    save = write

    def _render(self, format):
        if format not in self._renders:
            self._renders[format] = self._drawing.render(format)
        return self._renders[format]

    def to_svg(self):
        return self._render("svg").decode("utf-8")

    def to_html(self):
        """The explorer: one self-contained page."""
        return self._render("html").decode("utf-8")

    def to_json(self):
        """The layout's data, as the command's JSON output."""
        return self._drawing.render("json").decode("utf-8")

    def to_tsv(self):
        return self._drawing.render("tsv").decode("utf-8")

    def to_png(self):
        return self._render("png")

    def to_pdf(self):
        return self._drawing.render("pdf")

    @property
    def nodes(self):
        """One row per node, by id: id, parent (<NA> for the root), name, depth, weight (the
        layout's), value (the input's own total), start_angle, end_angle (radians),
        inner_radius, outer_radius."""
        if self._nodes is None:
            import pandas as pd

            columns = self._drawing.nodes()
            parent = pd.array(columns["parent"], dtype="Int64")
            parent[columns["parent"] < 0] = pd.NA
            columns["parent"] = parent
            self._nodes = pd.DataFrame(columns).set_index("id", drop=False)
            self._nodes.index.name = None
        return self._nodes

    @property
    def layout(self):
        """The same table as nodes: the layout's values, one row per node."""
        return self.nodes

    @property
    def polygons(self):
        """Each node's outline as an array of (x, y) rows, by node id."""
        if self._polygons is None:
            self._polygons = self._drawing.polygons()
        return self._polygons

    def __repr__(self):
        return f"<petalon.Figure of {self._drawing.node_count:,} nodes>"

    def _repr_html_(self):
        page = self._render("html")
        if len(page) > INLINE_PAGE_BYTES:
            return (self.to_svg() + f"<p>The explorer of this tree is {len(page) / 2**20:.0f} MiB, too large to show "
                    "inline: write it with <code>fig.write(\"tree.html\")</code> and open that file.</p>")
        # srcdoc, not a data: URL: the page's script runs in the classic notebook and in JupyterLab.
        return (f'<iframe class="petalon-explorer" srcdoc="{html.escape(page.decode("utf-8"), quote=True)}" '
                f'style="width: 100%; height: {INLINE_HEIGHT_PX}px; border: 0" title="Sunburst explorer"></iframe>')

    def _repr_svg_(self):
        return self.to_svg()

    def _repr_png_(self):
        return self.to_png()
