"""A Dask DataFrame to the small table a sunburst shows: one group-by on the cluster."""


def aggregate(frame, path, values, color, options):
    """(pandas DataFrame, path, values, options) of the rows of frame summed by their path.

    The group-by runs where frame lives (a distributed Client's cluster when one is current); only
    one row per distinct path comes back, which the engine then sums up the tree. max_depth cuts
    the path before the group-by.
    """
    if path is None:
        raise TypeError("a Dask DataFrame is drawn by path= columns (ids and parents need the whole table at once)")
    levels = [path] if isinstance(path, str) else list(path)
    max_depth = options.get("max_depth")
    if max_depth is not None:
        levels = levels[: max(int(max_depth), 1)]
    if color is not None and color not in levels and color not in ("branch", "depth"):
        raise TypeError("with a Dask DataFrame, color= names one of the path columns (or branch or depth)")
    missing = [c for c in levels + ([values] if values else []) if c not in frame.columns]
    if missing:
        raise ValueError(f"Dask DataFrame: no column {missing[0]!r}; found: {', '.join(map(str, frame.columns))}")
    if values is None and not options.get("count"):
        values = next((c for c in ("size", "value", "values") if c in frame.columns), None)
    groups = frame.groupby(levels, dropna=False)
    if values is not None:
        # min_count: a path whose every weight is missing stays missing, and is warned about as in pandas.
        table = groups[values].sum(min_count=1).compute().reset_index()
    elif options.get("count"):
        options = dict(options)
        options.pop("count")
        values = "count"
        # A path that ends early is counted where it ends, as --count counts it: beside its children.
        options.setdefault("branch_values", "remainder")
        table = groups.size().compute().rename(values).reset_index()
    else:
        table = groups.size().compute().reset_index()[levels]
    return table, levels, values, options
