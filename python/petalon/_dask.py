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
    # The partial sums of every eight partitions are combined on the workers, in parts by a hash
    # of the path, rather than all on one (half the time at 6·10^6 rows on 4 workers).
    split = {"split_out": max(1, -(-frame.npartitions // 8))}
    if values is not None:
        # A path whose every weight is missing stays missing, and is warned about as in pandas
        # (sum's min_count would say so, but Dask refuses it with split_out).
        sums = groups[values].agg(["sum", "count"], **split).compute()
        table = sums["sum"].where(sums["count"] > 0).rename(values).reset_index()
    elif options.get("count"):
        options = dict(options)
        options.pop("count")
        values = "count"
        # A path that ends early is counted where it ends, as --count counts it: beside its children.
        options.setdefault("branch_values", "remainder")
        table = groups.size(**split).compute().rename(values).reset_index()
    else:
        table = groups.size(**split).compute().reset_index()[levels]
    return table, levels, values, options
