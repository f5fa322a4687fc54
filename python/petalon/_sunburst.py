"""petalon.sunburst: plotly express's call, drawn by the command's engine."""
import json
import os
import warnings

from . import _core
from ._figure import Figure, PetalonWarning

# Where the layout module is: beside the host library in the package's lib/, built and installed so.
_MODULE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib", "petalon", "libpetalon.so")

# Options the call itself sets, or that make no sense without a command line.
_NOT_OPTIONS = {"output", "format", "help", "version", "plugin"}

# The root above several top-level rows of a table in memory, which has no file name to give it.
_ROOT_NAME = "all"

# Columns the readers give a role by their names alone: their cells are text.
_STRUCTURE_NAMES = {"id", "ids", "parent", "parents", "name", "labels", "path"}
# Weight columns looked for when no values= is given, as the command looks for them.
_DEFAULT_WEIGHTS = ("size", "value", "values")


def sunburst(data, path=None, ids=None, parents=None, names=None, values=None, color=None, **options):
    """Draws data as a sunburst and returns a Figure.

    data: a pandas or Dask DataFrame, a dict of columns, a nested dict or list in d3's
    name/children form (or a list of records), or a path (any file the command reads, or a folder
    to scan).
    path, ids, parents, names, values, color: column names, as plotly express takes them: path
    lists the levels from the top down; ids and parents give each row's node and its parent's;
    names the label column; values the leaf weights; color the column the sectors are coloured by.
    Every other keyword is the command's option of that name with "-" for "_" (branch_values,
    count, equal_thickness, min_angle, max_depth, title, root_name, size, threads, ...): True gives
    a flag, a list repeats the option. Bad input or options raise ValueError (InputError or
    UsageError) with the command's message; its warnings arrive as PetalonWarning.
    """
    if _is_dask(data):
        from ._dask import aggregate

        data, path, values, options = aggregate(data, path=path, values=values, color=color, options=options)
    arguments = []
    if path is not None:
        if isinstance(path, str):
            path = [path]
        arguments.append("--path=" + ",".join(map(str, path)))
    if values is not None:
        arguments.append("--weight=" + str(values))
    if color is not None:
        arguments.append("--color-by=" + str(color))
    if names is not None and path is None:
        arguments.append("--name-column=" + str(names))
    for key, value in options.items():
        arguments.extend(_option(key, value))

    kind, name, text, columns, rows = _source(data, path, ids, parents, names, values, color, options)
    if kind == "columns" and "root_name" not in options:
        arguments.append("--root-name=" + _ROOT_NAME)
    drawing = _core.draw(kind, name, text, columns, rows, arguments, _MODULE)
    for warning in drawing.warnings:
        warnings.warn(warning, PetalonWarning, stacklevel=2)
    if drawing.incomplete:
        warnings.warn(drawing.incomplete, PetalonWarning, stacklevel=2)
    return Figure(drawing)


def _option(key, value):
    """The command-line words of one keyword argument."""
    flag = "--" + key.replace("_", "-")
    if key in _NOT_OPTIONS:
        raise TypeError(f"sunburst() sets {flag[2:]} itself; write the figure with fig.write(path)"
                        if key in ("output", "format") else f"sunburst() takes no {key} argument")
    if value is None or value is False:
        return []
    if value is True:
        return [flag]
    if isinstance(value, (list, tuple)):
        return [w for v in value for w in _option(key, v)]
    if isinstance(value, float):
        return [f"{flag}={value!r}"]
    return [f"{flag}={value}"]


def _is_dask(data):
    return type(data).__module__.startswith("dask.") and hasattr(data, "groupby")


def _source(data, path, ids, parents, names, values, color, options):
    """(kind, name, json text, columns, rows) for the module."""
    if isinstance(data, (str, bytes, os.PathLike)):
        if any(a is not None for a in (ids, parents)):
            raise TypeError("ids= and parents= name columns of a table in memory; a file's columns are found by name")
        return "path", os.fsdecode(data), "", [], 0
    if isinstance(data, list) or (isinstance(data, dict) and _is_nested(data)):
        if any(a is not None for a in (ids, parents)):
            raise TypeError("ids= and parents= name columns of a table; a nested object has its own structure")
        return "json", "data", json.dumps(data, allow_nan=False), [], 0

    import pandas as pd

    frame = data if isinstance(data, pd.DataFrame) else pd.DataFrame(data)
    renamed = {}
    if ids is not None:
        renamed[ids] = "id"
    if parents is not None:
        renamed[parents] = "parent"
    for column in renamed:
        if column not in frame.columns:
            raise ValueError(f"DataFrame: no column {column!r}; found: {', '.join(map(str, frame.columns))}")
    text_roles = set(path or []) | set(renamed) | ({names} if names else set())
    for option in ("name_column", "path_column"):
        if options.get(option):
            text_roles.add(options[option])
    if path is not None or renamed:
        given = {"--path": path or [], "--weight": [values] if values else [], "--name-column": [names] if names else []}
        for option, wanted in given.items():
            for column in wanted:
                if column not in frame.columns:
                    raise _core.InputError(f"DataFrame: {option} {column}: no such column; found: "
                                           + ", ".join(map(str, frame.columns)))
        wanted = list(path or []) + list(renamed) + [c for c in (names, values, color) if c is not None]
        if values is None and not options.get("count"):
            wanted += [c for c in _DEFAULT_WEIGHTS if c in frame.columns]
    else:
        wanted = list(frame.columns)
        text_roles |= {c for c in frame.columns if str(c) in _STRUCTURE_NAMES}
    # A colouring by branch or depth names no column; the reader says what else is missing.
    columns = [_column(str(renamed.get(c, c)), frame[c], c in text_roles) for c in dict.fromkeys(wanted) if c in frame.columns]
    return "columns", "DataFrame", "", columns, len(frame)


def _is_nested(data):
    """Whether a dict is a tree (d3's name/children form) rather than a dict of columns: columns are
    all sequences (lists, arrays, Series), a tree's node has names, numbers or children."""
    def column(v):
        return hasattr(v, "__len__") and not isinstance(v, (str, bytes, dict))

    return not data or "children" in data or not all(column(v) for v in data.values())


def _column(name, series, as_text):
    """(name, distinct texts or None, codes or numbers) as the module takes a column."""
    import numpy as np
    import pandas as pd

    if not as_text and pd.api.types.is_numeric_dtype(series.dtype) and not pd.api.types.is_bool_dtype(series.dtype):
        return (name, None, series.to_numpy(dtype=np.float64, na_value=np.nan))
    codes, uniques = pd.factorize(series)
    return (name, [_text(u) for u in uniques], codes.astype(np.int64, copy=False))


def _text(value):
    return value if isinstance(value, str) else str(value)
