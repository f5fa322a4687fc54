"""Petalon from Python: a data frame, a dict, a nested object or a file drawn as a sunburst.

    import petalon
    fig = petalon.sunburst(df, path=["region", "country", "city"], values="revenue")
    fig                      # the explorer, inline in Jupyter
    fig.write("sales.png")   # or .svg, .pdf, .html, .json, .tsv, ...
    fig.nodes                # the layout, one row per node

The reading, the layout and the writing are the `petalon` command's own (the same options, rules,
warnings and messages), run by the module petalon._core built with the rest of Petalon.
"""
from ._core import InputError, UsageError, __version__
from ._figure import Figure, PetalonWarning
from ._sunburst import sunburst

__all__ = ["sunburst", "Figure", "PetalonWarning", "InputError", "UsageError", "__version__"]
