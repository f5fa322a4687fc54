#!/usr/bin/env python3
"""Hostile inputs, end to end: each row runs the command once and checks its exit status, that the
message names the file (and the place, where there is one), that nothing is left in the output
folder after a failure, that the input is untouched, that nothing crashed or tripped a sanitizer,
and the peak resident memory. Prints one line per row; exits 1 if any row fails.

Big inputs are generated into a temporary folder at run time. After the rows come the probes of
the output: what the command does to the destination it writes (a FIFO, a device, a link, a file
with its own mode) and what a signal leaves behind when it ends the run half-way."""
import argparse
import hashlib
import json
import os
import re
import resource
import select
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import threading
import time
from dataclasses import dataclass, field
from pathlib import Path
from typing import Callable, Iterable, List, Optional

SANITIZER_REPORT = re.compile(r"AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|runtime error:")
MIB = 1 << 20
TIME = "/usr/bin/time"  # GNU time (Debian package "time")


@dataclass
class Row:
    name: str
    # Writes the inputs below work/"in" and returns the command's arguments (an output path, when
    # there is one, lies in work/"out").
    make: Callable[[Path], List[str]]
    status: int
    # Patterns that standard error must match; "{input}" stands for the input's path as given.
    messages: List[str] = field(default_factory=list)
    # For a success: a check of the output file, returning an error text or None.
    check_output: Optional[Callable[[Path], Optional[str]]] = None
    nodes: int = 10             # memory allowance: base + bytes_per_node * nodes
    bytes_per_node: int = 700
    # Run without the power to bypass file permissions (root would read a chmod 000 folder).
    restricted: bool = False
    output_name: str = "out.json"
    # Standard input, when not empty.
    stdin_path: str = "/dev/null"
    # Patterns that standard error must not match, and a cap on its length (0: none).
    absent: List[str] = field(default_factory=list)
    max_message_bytes: int = 0
    # A limit of the address space (MiB), for faults that reserve memory without touching it.
    address_space_mib: int = 0


# Inputs -------------------------------------------------------------------------------------------

def write(work: Path, name: str, text: str) -> str:
    path = work / "in" / name
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text)
    return str(path)


def out(work: Path, name: str) -> str:
    return str(work / "out" / name)


def json_file(name: str, text: str, extra=()) -> Callable[[Path], List[str]]:
    return lambda work: [write(work, name, text), "-o", out(work, "out.json"), *extra]


def csv_file(name: str, text: str, output="out.json", extra=()) -> Callable[[Path], List[str]]:
    return lambda work: [write(work, name, text), "-o", out(work, output), *extra]


def generated(name: str, lines: Callable[[], Iterable[str]], output: str, extra=()) -> Callable[[Path], List[str]]:
    """An input written line by line when the row runs, so that big ones never sit in memory."""
    def make(work: Path) -> List[str]:
        path = work / "in" / name
        path.parent.mkdir(parents=True, exist_ok=True)
        with open(path, "w", buffering=1 << 20) as f:
            batch = []
            for line in lines():
                batch.append(line)
                if len(batch) == 65536:
                    f.write("".join(batch))
                    batch.clear()
            f.write("".join(batch))
        return [str(path), "-o", out(work, output), *extra]
    return make


def deep_json(levels: int) -> str:
    return '{"children":[' * levels + '{"size":1}' + "]}" * levels


def chain_csv(n: int) -> Iterable[str]:
    yield "id,parent,size\n1,,\n"
    for i in range(2, n):
        yield "%d,%d,\n" % (i, i - 1)
    yield "%d,%d,1\n" % (n, n - 1)


def star_csv(n: int) -> Iterable[str]:
    yield "id,parent,size\n1,,\n"
    for i in range(2, n + 1):
        yield "%d,1,%d\n" % (i, i * 7919 % 1000 + 1)


def unreadable_folder(work: Path) -> List[str]:
    top = work / "in" / "tree"
    (top / "sub").mkdir(parents=True)
    (top / "a.txt").write_bytes(b"a" * 1000)
    (top / "sub" / "b.bin").write_bytes(b"b" * 5000)
    locked = top / "locked"
    locked.mkdir()
    (locked / "secret").write_bytes(b"s" * 100)
    locked.chmod(0)
    return [str(top), "-o", out(work, "out.json")]


def link_loop(work: Path) -> List[str]:
    top = work / "in" / "tree"
    (top / "sub").mkdir(parents=True)
    (top / "sub" / "f.txt").write_bytes(b"f" * 300)
    os.symlink("loop_b", top / "loop_a")
    os.symlink("loop_a", top / "loop_b")
    os.symlink(".", top / "self")
    os.symlink("..", top / "sub" / "up")
    return [str(top), "-o", out(work, "out.json")]


def escape_named_folder(work: Path) -> List[str]:
    """A folder the scan cannot read, named to set the terminal's title and clear its screen."""
    top = work / "in" / "tree"
    top.mkdir(parents=True)
    (top / "a.txt").write_bytes(b"a" * 100)
    locked = top / "\x1b]0;title\x07\x1b[2J"
    locked.mkdir()
    locked.chmod(0)
    return [str(top), "-o", out(work, "out.json")]


def folder_of(names: Iterable[str], args: List[str], output="out.json") -> Callable[[Path], List[str]]:
    """A folder of small files with these names, read with these arguments."""
    def make(work: Path) -> List[str]:
        top = work / "in" / "tree"
        top.mkdir(parents=True)
        for name in names:
            (top / name).write_bytes(b"x" * 100)
        return [str(top), *args, "-o", out(work, output)]
    return make


def arguments(*args: str) -> Callable[[Path], List[str]]:
    """The small tree's file, then args; "OUT" stands for the output's path."""
    def make(work: Path) -> List[str]:
        source = write(work, "t.json", '{"name":"r","children":[{"name":"a","size":3},{"name":"b","size":1}]}')
        return [source] + [out(work, "out.svg") if a == "OUT" else a for a in args]
    return make


def missing_folder(work: Path) -> List[str]:
    return [write(work, "t.json", '{"name":"r","size":1}'), "-o", str(work / "out" / "nope" / "deeper" / "t.svg")]


def read_only_folder(work: Path) -> List[str]:
    args = [write(work, "t.json", '{"name":"r","size":1}'), "-o", out(work, "t.svg")]
    (work / "out").chmod(0o555)
    return args


# Output checks ------------------------------------------------------------------------------------

def json_nodes(path: Path):
    return json.loads(path.read_text())["nodes"]


def nodes_named(*names: str, absent=()):
    def check(path: Path) -> Optional[str]:
        got = {n["name"] for n in json_nodes(path)}
        missing = [n for n in names if n not in got]
        present = [n for n in absent if n in got]
        if missing or present:
            return "node names %s: missing %s, unexpected %s" % (sorted(got), missing, present)
        return None
    return check


def leaf_weights(expected: List[float]):
    def check(path: Path) -> Optional[str]:
        nodes = json_nodes(path)
        leaves = [n["weight"] for n in nodes if n["parent"] is not None]
        if leaves != expected:
            return "leaf weights %s, expected %s" % (leaves, expected)
        return None
    return check


OUTPUT_MAGIC = {".svg": b"<?xml", ".png": b"\x89PNG", ".pdf": b"%PDF", ".html": b"<!DOCTYPE"}


def picture_file(path: Path) -> Optional[str]:
    """A file of the kind its extension says, without the bytes no text output holds."""
    data = path.read_bytes()
    if not data.startswith(OUTPUT_MAGIC[path.suffix]):
        return "not a %s file: %r" % (path.suffix, data[:16])
    if path.suffix in (".svg", ".html"):
        bad = re.search(rb"[\x00-\x08\x0b\x0c\x0e-\x1f]", data)
        if bad:
            return "control byte %r at offset %d" % (bad.group(), bad.start())
    return None


def holds(*texts: str):
    """A picture file (above) holding each of texts."""
    def check(path: Path) -> Optional[str]:
        why = picture_file(path)
        data = path.read_bytes()
        missing = [t for t in texts if t.encode() not in data]
        return why or ("missing %s" % missing if missing else None)
    return check


def ncdu_export(entries: str) -> str:
    return '[1,2,{"progname":"ncdu","progver":"1.18","timestamp":1700000000},\n[{"name":"/r"},' + entries + "]]\n"


def svg_picture(path: Path) -> Optional[str]:
    with open(path, "rb") as f:
        head = f.read(256)
        f.seek(max(0, path.stat().st_size - 64))
        tail = f.read()
    if b"<svg" not in head or b"</svg>" not in tail:
        return "not a complete SVG picture"
    return None


# The matrix ---------------------------------------------------------------------------------------

# A raw control character (C0 or C1) other than the line ends and tabs of messages.
CONTROL_CHARACTER = r"[\x00-\x08\x0b\x0c\x0e-\x1f\x7f-\x9f]"
PLACE_LINE = r"{input}:%d\b"          # file:line
JSON_PLACE = r"{input}:(\d+:\d+|.*\$)"  # file:line:column, or a JSON location

ROWS = [
    Row("empty JSON file", json_file("empty.json", ""), 1, [r"{input}"]),
    Row("empty CSV file", csv_file("empty.csv", ""), 1, [r"{input}"]),
    Row("truncated JSON", json_file("cut.json", '{"name":"r","children":[{"name":"a","size":1},{"name":"b"'),
        1, [r"{input}:1:\d+"]),
    Row("JSON chain 10,000 deep (allowed)",
        generated("deep10k.json", lambda: [deep_json(9_999)], "deep10k.svg", ["--max-depth", "20"]), 0,
        check_output=svg_picture, nodes=10_000, bytes_per_node=4000, output_name="deep10k.svg"),
    Row("JSON nested 100,000 levels", generated("deep.json", lambda: [deep_json(100_000)], "out.json"), 1,
        [r"{input}", r"(?i)csv"]),
    Row("JSON weight is a string", json_file("w.json", '{"name":"r","children":[{"name":"a","size":"12"}]}'),
        1, [JSON_PLACE, r"children\[0\]"]),
    Row("CSV weight is a string", csv_file("w.csv", "id,parent,size\n1,,\n2,1,twelve\n"), 1, [PLACE_LINE % 3]),
    Row("JSON weight negative", json_file("neg.json", '{"name":"r","children":[{"size":-5},{"size":2}]}'), 0,
        check_output=leaf_weights([1e-05, 2])),
    Row("CSV weight zero", csv_file("zero.csv", "id,parent,size\n1,,\n2,1,0\n3,1,4\n"), 0,
        check_output=leaf_weights([1e-05, 4])),
    Row("JSON weight NaN", json_file("nan.json", '{"name":"r","children":[\n{"size":NaN}]}'), 1, [r"{input}:2:\d+"]),
    Row("CSV weight nan", csv_file("nan.csv", "id,parent,size\n1,,\n2,1,nan\n"), 1, [PLACE_LINE % 3]),
    Row("CSV weight -inf", csv_file("inf.csv", "path,size\nr/a,1\nr/b,-inf\n"), 1, [PLACE_LINE % 3]),
    Row("JSON weight 1e400", json_file("big.json", '{"name":"r","children":[{"size":1e400}]}'), 1,
        [JSON_PLACE, r"1e400"]),
    Row("CSV weight 1e400", csv_file("big.csv", "id,parent,size\n1,,\n2,1,1e400\n"), 1, [PLACE_LINE % 3]),
    Row("CSV duplicate id", csv_file("dup.csv", "id,parent,size\n1,,\n2,1,1\n2,1,3\n"), 1, [PLACE_LINE % 4]),
    Row("CSV parent cycle", csv_file("cycle.csv", "id,parent,size\n1,,\n2,4,1\n3,2,1\n4,3,1\n"), 1,
        [r"{input}", r"(?i)not a tree", r"line [345]\b"]),
    Row("CSV two roots (one root above them)", csv_file("roots.csv", "id,parent,size\n1,,1\n2,1,1\n3,,1\n"), 0,
        check_output=nodes_named("roots", "1", "2", "3")),
    Row("CSV paths with two roots (one root above them)", csv_file("roots.tsv", "path\tsize\na/x\t1\nb/y\t1\n"), 0,
        check_output=nodes_named("roots", "a", "b")),
    Row("CSV unknown parent", csv_file("orphan.csv", "id,parent,size\n1,,\n2,1,1\n3,9,1\n"), 1, [PLACE_LINE % 4]),
    Row("CSV chain 100,000 deep", generated("chain.csv", lambda: chain_csv(100_000), "chain.svg", ["--max-depth", "20"]), 0,
        check_output=svg_picture, nodes=100_000, bytes_per_node=4000, output_name="chain.svg"),
    Row("CSV path 100,000 parts deep", generated("deep.csv", lambda: ["path,size\n", "/".join(["a"] * 100_000), ",1\n"],
                                                   "deep.svg", ["--max-depth", "20"]), 0,
        check_output=svg_picture, nodes=100_000, bytes_per_node=4000, output_name="deep.svg"),
    Row("CSV star of 2,000,000 rows", generated("star.csv", lambda: star_csv(2_000_000), "star.svg", ["--min-angle", "0.0001"]),
        0, check_output=svg_picture, nodes=2_000_000, output_name="star.svg"),
    Row("directory with an unreadable folder", unreadable_folder, 0, [r"(?i)warning.*locked"],
        check_output=nodes_named("a.txt", "b.bin", absent=["secret"]), restricted=True),
    Row("directory with symbolic-link loops", link_loop, 0, [],
        check_output=nodes_named("f.txt")),
    Row("output folder missing", missing_folder, 1, [r"nope/deeper/t\.svg"]),
    Row("output folder not writable", read_only_folder, 1, [r"out/t\.svg", r"(?i)writ"], restricted=True),
    Row("JSON with a UTF-8 byte-order mark", json_file("bom.json", "\ufeff" + '{"name":"r","children":[{"size":2}]}'), 0,
        check_output=leaf_weights([2])),
    Row("JSON integer beyond 2^64", json_file("bigint.json", '{"name":"r","children":[\n{"size":18446744073709551616}]}'), 1,
        [r"{input}:2:9\b", r"64-bit"]),
    Row("JSON lone surrogate", json_file("surrogate.json", '{"name":"r","children":[{"name":"\\ud800x","size":1}]}'), 1,
        [r"{input}:1:\d+", r"(?i)surrogate"]),
    Row("JSON weight +5", json_file("plus.json", '{"name":"r","children":[{"size":+5}]}'), 1, [r"{input}:1:33\b"]),
    Row("JSON weight 1e-400", json_file("tiny.json", '{"name":"r","children":[{"size":1e-400},{"size":2}]}'), 0,
        check_output=leaf_weights([1e-05, 2])),
    Row("CSV weight +5", csv_file("plus.csv", "id,parent,size\n1,,\n2,1,+5\n"), 1, [PLACE_LINE % 3, r"'\+'"]),
    Row("CSV weight +-5", csv_file("plusminus.csv", "id,parent,size\n1,,\n2,1,+-5\n"), 1, [PLACE_LINE % 3]),
    Row("CSV weight 1e-400", csv_file("tiny.csv", "id,parent,size\n1,,\n2,1,1e-400\n3,1,2\n"), 0,
        check_output=leaf_weights([1e-05, 2])),
    Row("CSV with CR-only line ends", csv_file("cr.csv", "id,parent,size\r1,,\r2,1,3\r3,1,4\r"), 0,
        check_output=leaf_weights([3, 4])),
    Row("CSV --weight id", csv_file("wid.csv", "id,parent\n1,\n2,1\n", extra=["--weight", "id"]), 1,
        [PLACE_LINE % 1, r"--weight id: the column \"id\" gives the tree's structure"]),
    Row("JSON name of 20 MB of '{' (no reserve for them)",
        generated("braces.json", lambda: ['{"name":"', "{" * 20_000_000, '","children":[{"size":1}]}'], "out.json"), 0,
        check_output=leaf_weights([1]), nodes=20_000_000, bytes_per_node=8, address_space_mib=400),
    Row("CSV field with terminal escapes", csv_file("esc.csv", "id,parent,size\n1,,\n2,1,\x1b]0;title\x07\x1b[2J\x9b\n"), 1,
        [PLACE_LINE % 3, r"\\x1b\]0;title"], absent=[CONTROL_CHARACTER]),
    Row("CSV id of 50 MB (message cut)",
        generated("longid.csv", lambda: ["id,parent\n1,\n2,", "x" * 50_000_000, "\n"], "out.json"), 1,
        [PLACE_LINE % 3, r"bytes\)"], max_message_bytes=1000, nodes=50_000_000, bytes_per_node=4),
    Row("CSV parent cycle of 10^6 ids (message cut)",
        generated("bigcycle.csv", lambda: ["id,parent\nr,\n"] + ["%d,%d\n" % (i, (i + 1) % 1_000_000) for i in range(1_000_000)],
                  "out.json"), 1, [r"(?i)not a tree", r"1000000 ids"], max_message_bytes=1000, nodes=1_000_000),
    Row("file not named as a table read as CSV (content not shown)",
        csv_file("secret", "root:SECRETHASH:20000:0:99999:7:::\n", extra=["--input-format", "csv"]), 1,
        [PLACE_LINE % 1, r"(?i)not shown"], absent=[r"SECRETHASH"]),
    Row("directory with a name of terminal escapes", escape_named_folder, 0, [r"(?i)warning.*\\x1b\]0;title"],
        absent=[CONTROL_CHARACTER], restricted=True),
    Row("standard input of endless zeros", lambda work: ["-", "--max-input-bytes", "64M", "-o", out(work, "out.json")], 1,
        [r"<stdin>", r"--max-input-bytes"], stdin_path="/dev/zero", nodes=64 * MIB, bytes_per_node=2),
    Row("file above --max-input-bytes (refused unread)", csv_file("t.csv", "id,parent,size\n1,,\n2,1,3\n", extra=["--max-input-bytes", "16"]),
        1, [r"{input}", r"--max-input-bytes"]),
    Row("CSV single field of 50 MB (memory)",
        generated("longpath.csv", lambda: ["path,size\n", "x" * 50_000_000, ",1\n"], "out.tsv"), 0,
        nodes=50_000_000, bytes_per_node=4, output_name="out.tsv"),
    Row("out of memory names the input", generated("long.json", lambda: ['{"name":"', "x" * 100_000_000, '","size":1}'], "out.json"),
        1, [r"out of memory while reading {input}"], nodes=100_000_000, bytes_per_node=4, address_space_mib=300),
    Row("JSON weights whose sum overflows", json_file("overflow.json", '{"name":"r","children":[{"name":"a","children":'
                                                    '[{"size":1e308},{"size":1e308}]},{"name":"b","size":1}]}'), 1,
        [r"{input}", r'"r/a"', r"(?i)largest"]),
    # A colour field whose values lie further apart than the largest double: every picture format.
    *[Row("--color-by over values 2e308 apart (%s)" % ext,
          csv_file("span.json", '{"name":"r","children":[{"name":"a","size":1,"t":1e308},{"name":"b","size":1,"t":-1e308},'
                                '{"name":"c","size":1,"t":0}]}', "out" + ext, ["--color-by", "t"]), 0,
          check_output=holds("1e+308") if ext == ".svg" else picture_file, output_name="out" + ext)
      for ext in (".svg", ".png", ".pdf", ".html")],
    # Sizes whose text in EiB is longer than the formatters' room: a readable exponent, no stack bytes.
    *[Row("ncdu sizes of 1e60 bytes (%s)" % ext,
          csv_file("big.ncdu", ncdu_export('{"name":"a","asize":1e60,"dsize":1e60},{"name":"b","asize":1e60,"dsize":1e60}'),
                   "out" + ext), 0,
          check_output=holds("8.67e+41 EiB", "1.73e+42 EiB") if ext == ".svg" else picture_file, output_name="out" + ext)
      for ext in (".svg", ".png")],
    Row("ncdu size of 1.7e308 bytes", csv_file("big.ncdu", ncdu_export('{"name":"a","asize":1.7e308,"dsize":1.7e308}'), "out.svg"),
        0, check_output=holds("1.47e+290 EiB"), output_name="out.svg"),
    Row("ncdu negative sizes", csv_file("neg.ncdu", ncdu_export('{"name":"a","dsize":-804},{"name":"b","dsize":-5},{"name":"c","dsize":9}')),
        0, [r"neg\.ncdu:\d+:\d+: at \$\[3\]\[1\]\.dsize: 2 entries have a negative size, this one \(\"a\": -804 B\) first"]),
    Row("ncdu elements after the scanned folder", csv_file("extra.ncdu", '[1,2,{},[{"name":"r"},{"name":"a","dsize":1}],{"x":1},[]]'),
        0, [r"extra\.ncdu:\d+:\d+: at \$\[4\]: 2 elements after the scanned folder"]),
    # Every folder waiting its turn kept the path of indices to it: 1.5 GB for 0.53 MB of export.
    Row("ncdu export 10,000 folders deep (memory)",
        generated("deep.ncdu", lambda: ['[1,2,{},', '[{"name":"d"},[{"name":"e"}],[{"name":"f"}],' * 10_000,
                                         '{"name":"f","dsize":1}', "]" * 10_001], "deep.svg", ["--max-depth", "20"]), 0,
        check_output=svg_picture, nodes=40_000, bytes_per_node=4000, output_name="deep.svg"),
    # The heap's reservation (32 times the file) and a thread per core did not fit in 1,000 MiB.
    *[Row("10^6 nodes under an address-space limit of %d MiB" % mib,
          generated("star.json", lambda: ['{"name":"r","children":[', ",".join('{"name":"n%d","size":%d}' % (i, i % 1000 + 1)
                                                                              for i in range(1_000_000)), "]}"], "out.json"), 0,
          nodes=1_000_000, bytes_per_node=800, address_space_mib=mib) for mib in (800, 1000)],
    Row("output name of 252 bytes", csv_file("t.csv", "id,parent,size\n1,,\n2,1,3\n", "a" * 247 + ".json"), 0,
        output_name="a" * 247 + ".json"),
    Row("output name of 256 bytes (refused before reading)",
        csv_file("cut.json", '{"name":"r"', "x" * 252 + ".svg"), 1, [r"x{252}\.svg", r"(?i)too long"]),
    # An empty argument (a quoted variable that is not set) anywhere: bad usage at once, never a hang.
    *[Row("empty argument %s" % where, arguments(*argv), 2, [r"argument \d+ is empty"])
      for where, argv in (("after INPUT", ("", "-o", "OUT")), ("last", ("-o", "OUT", "")),
                          ("between options", ("--no-labels", "", "--size", "300", "-o", "OUT")),
                          ("after --", ("-o", "OUT", "--", "")))],
    Row("empty INPUT", lambda work: ["", "-o", out(work, "out.svg")], 2, [r"argument 1 is empty"]),
    *[Row("empty value of %s" % option, arguments(option, "", "-o", "OUT") if option != "-o" else arguments("-o", ""), 2,
          [re.escape(option) + r": .*empty"])
      for option in ("-o", "--exclude", "--exclude-from", "--root-name")],
    Row("empty --title is a title", arguments("--title", "", "-o", "OUT"), 0, output_name="out.svg"),
    # Option values as written: a shell pattern with brackets is a pattern, never a list, and
    # "[]" takes nothing after it.
    Row("--exclude '[ab]' is a pattern", folder_of(["a", "b", "ab", "c"], ["--exclude", "[ab]"]), 0,
        check_output=nodes_named("ab", "c", absent=["a", "b"])),
    Row("--exclude '[a,b]' is one pattern", folder_of(["a", "b", ",", "c"], ["--exclude", "[a,b]"]), 0,
        check_output=nodes_named("c", absent=["a", "b", ","])),
    Row("--exclude '[]' swallows nothing", folder_of(["[]", "c"], ["--exclude", "[]"]), 0,
        check_output=nodes_named("c", absent=["[]"])),
    Row("unknown input format", json_file("u.json", '{"size":1}', ["--input-format", "xml"]), 2, [r"input-format"]),
]


# Running ------------------------------------------------------------------------------------------

def restriction_prefix() -> Optional[List[str]]:
    """How to run a command unable to bypass file permissions, or None when impossible."""
    if os.geteuid() != 0:
        return []
    # Root stays root (so the build tree stays reachable) but loses the capabilities that skip
    # permission checks.
    prefix = ["setpriv", "--bounding-set=-dac_override,-dac_read_search", "--"]
    with tempfile.TemporaryDirectory() as d:
        probe = Path(d) / "locked"
        probe.mkdir(mode=0)
        try:
            r = subprocess.run(prefix + ["ls", str(probe)], capture_output=True)
        except OSError:
            return None
        finally:
            probe.chmod(0o700)
        return prefix if r.returncode != 0 else None


def snapshot(folder: Path):
    files = {}
    for p in sorted(folder.rglob("*")):
        if p.is_file() and not p.is_symlink() and os.access(p, os.R_OK):
            st = p.stat()
            files[str(p)] = (st.st_mtime_ns, st.st_size, hashlib.sha256(p.read_bytes()).hexdigest())
    return files


def run_measured(argv: List[str], timeout: float, address_space_mib: int = 0, stdin_path: str = "/dev/null"):
    """Runs argv; returns (status, stderr, peak RSS in bytes, seconds, timed out). The peak comes
    from /usr/bin/time: a child forked from this interpreter would count the interpreter's own
    memory in its peak."""
    with tempfile.TemporaryFile() as se, tempfile.NamedTemporaryFile(mode="r") as usage, open(stdin_path, "rb") as stdin:
        start = time.monotonic()
        def limit():
            if address_space_mib:
                limit_bytes = address_space_mib * MIB
                resource.setrlimit(resource.RLIMIT_AS, (limit_bytes, limit_bytes))
        proc = subprocess.Popen([TIME, "-f", "%M", "-o", usage.name] + argv,
                                stdin=stdin, stdout=subprocess.DEVNULL, stderr=se, preexec_fn=limit)
        try:
            status = proc.wait(timeout)
            timed_out = False
        except subprocess.TimeoutExpired:
            proc.kill()
            status = proc.wait()
            timed_out = True
        seconds = time.monotonic() - start
        report = usage.read()
        signal = re.search(r"terminated by signal (\d+)", report)
        if signal:
            status = -int(signal.group(1))
        peak = re.findall(r"^(\d+)$", report, re.M)
        se.seek(0)
        return status, se.read().decode(errors="replace"), int(peak[-1]) * 1024 if peak else 0, seconds, timed_out


def run_row(row: Row, petalon: str, base: Path, args) -> Optional[str]:
    """Returns None when the row passes, else why it failed; "SKIP: ..." when it cannot run."""
    work = base / re.sub(r"\W+", "_", row.name)
    while work.exists():  # names that differ only in punctuation
        work = work.with_name(work.name + "_")
    (work / "out").mkdir(parents=True)
    try:
        argv = row.make(work)
        prefix = []
        if row.restricted:
            if args.restriction is None:
                return "SKIP: cannot run without the power to bypass file permissions here"
            prefix = args.restriction
        if row.address_space_mib and args.sanitized:
            return "SKIP: sanitizers need more address space than the limit the row sets"
        inputs_before = snapshot(work / "in")
        status, stderr, rss, seconds, timed_out = run_measured(prefix + [petalon] + argv, args.timeout,
                                                               row.address_space_mib, row.stdin_path)
        row.measured = (status, rss, seconds)
        problems = []
        if timed_out:
            problems.append("no answer within %.0f s" % args.timeout)
        if status < 0:
            problems.append("killed by signal %d" % -status)
        if SANITIZER_REPORT.search(stderr):
            problems.append("sanitizer report")
        if status != row.status:
            problems.append("exit status %d, expected %d" % (status, row.status))
        input_arg = re.escape(argv[0])
        for pattern in row.messages:
            if not re.search(pattern.replace("{input}", input_arg), stderr):
                problems.append("message does not match /%s/" % pattern.replace("{input}", "INPUT"))
        for pattern in row.absent:
            if re.search(pattern, stderr):
                problems.append("message matches /%s/" % pattern.encode("unicode_escape").decode())
        if row.max_message_bytes and len(stderr.encode()) > row.max_message_bytes:
            problems.append("message of %d bytes, above %d" % (len(stderr.encode()), row.max_message_bytes))
        allowance = args.base_mib * MIB + args.memory_factor * row.bytes_per_node * row.nodes
        if rss > allowance:
            problems.append("peak RSS %.1f MiB above %.1f MiB" % (rss / MIB, allowance / MIB))
        if snapshot(work / "in") != inputs_before:
            problems.append("the input changed")
        (work / "out").chmod(0o755)
        left = sorted(p.name for p in (work / "out").iterdir())
        if row.status != 0:
            if left:
                problems.append("left behind in the output folder: %s" % left)
        elif left != [row.output_name]:
            problems.append("output folder holds %s, expected [%s]" % (left, row.output_name))
        elif row.check_output:
            try:
                why = row.check_output(work / "out" / row.output_name)
            except (ValueError, KeyError, TypeError) as e:
                why = "unreadable output: %s" % e
            if why:
                problems.append(why)
        if problems:
            return "; ".join(problems) + "\n    stderr: " + stderr.strip()[:600].replace("\n", "\n    ")
        return None
    finally:
        for p in work.rglob("*"):
            if p.is_dir() and not p.is_symlink():
                p.chmod(0o755)


# Probes of the output ------------------------------------------------------------------------------
# Each probe runs the command itself and returns None when it passes, else why it failed ("SKIP: ..."
# when it cannot run here).

SMALL_TREE = '{"name":"r","children":[{"name":"a","size":3},{"name":"b","size":1}]}'


@dataclass
class Probe:
    name: str
    run: Callable[[Path, argparse.Namespace], Optional[str]]


def small_input(work: Path) -> str:
    return write(work, "t.json", SMALL_TREE)


def run_plain(argv: List[str], args, **kw):
    """Runs argv to the end; returns (status, stderr text). A signal gives a negative status."""
    r = subprocess.run(argv, stdin=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=args.timeout, **kw)
    return r.returncode, r.stderr.decode(errors="replace")


def run_problems(status: int, stderr: str, expected: int) -> List[str]:
    problems = []
    if SANITIZER_REPORT.search(stderr):
        problems.append("sanitizer report")
    if status != expected:
        problems.append("exit status %d, expected %d" % (status, expected))
    return problems


def complete_svg(data: bytes) -> Optional[str]:
    if b"<svg" in data[:512] and data.rstrip().endswith(b"</svg>"):
        return None
    return "not a complete SVG picture (%d bytes)" % len(data)


def verdict(problems: List[str], stderr: str = "") -> Optional[str]:
    if not problems:
        return None
    return "; ".join(problems) + ("\n    stderr: " + stderr.strip()[:600].replace("\n", "\n    ") if stderr.strip() else "")


def kind_of(path: Path) -> str:
    try:
        mode = os.lstat(path).st_mode
    except FileNotFoundError:
        return "missing"
    for test, name in ((stat.S_ISLNK, "symbolic link"), (stat.S_ISREG, "regular file"), (stat.S_ISFIFO, "FIFO"),
                       (stat.S_ISSOCK, "socket"), (stat.S_ISCHR, "character device"), (stat.S_ISDIR, "folder")):
        if test(mode):
            return name
    return "other"


def fifo_destination(work: Path, args) -> Optional[str]:
    fifo = work / "out" / "pipe.svg"
    os.mkfifo(fifo)
    # A reader that never blocks, so that a command which replaces the FIFO cannot hang the probe.
    reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    proc = subprocess.Popen([args.petalon, small_input(work), "--format", "svg", "-o", str(fifo)],
                            stdin=subprocess.DEVNULL, stderr=subprocess.PIPE)
    data = bytearray()
    deadline = time.monotonic() + args.timeout
    try:
        while time.monotonic() < deadline:
            ready, _, _ = select.select([reader], [], [], 0.05)
            chunk = os.read(reader, 1 << 16) if ready else b""
            data += chunk
            if not chunk:
                if proc.poll() is not None:
                    break
                time.sleep(0.01)  # no writer yet: end of file repeats until one opens the FIFO
    finally:
        os.close(reader)
        if proc.poll() is None:
            proc.kill()
    stderr = proc.communicate()[1].decode(errors="replace")
    problems = run_problems(proc.returncode, stderr, 0)
    if kind_of(fifo) != "FIFO":
        problems.append("the FIFO was replaced by a %s" % kind_of(fifo))
    why = complete_svg(bytes(data))
    if why:
        problems.append("the reader got " + why)
    left = sorted(p.name for p in (work / "out").iterdir())
    if left != ["pipe.svg"]:
        problems.append("output folder holds %s" % left)
    return verdict(problems, stderr)


def socket_destination(work: Path, args) -> Optional[str]:
    path = work / "out" / "sock.svg"
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(str(path))
    server.listen(1)
    server.settimeout(args.timeout)
    received = bytearray()

    def serve():
        try:
            conn, _ = server.accept()
        except OSError:
            return
        with conn:
            while True:
                chunk = conn.recv(1 << 16)
                if not chunk:
                    break
                received.extend(chunk)

    thread = threading.Thread(target=serve, daemon=True)
    thread.start()
    status, stderr = run_plain([args.petalon, small_input(work), "-o", str(path)], args)
    try:
        server.shutdown(socket.SHUT_RDWR)  # wakes the accept if nothing connected
    except OSError:
        pass
    thread.join(args.timeout)
    server.close()
    problems = run_problems(status, stderr, 0)
    if kind_of(path) != "socket":
        problems.append("the socket was replaced by a %s" % kind_of(path))
    why = complete_svg(bytes(received))
    if why:
        problems.append("the listener got " + why)
    return verdict(problems, stderr)


def process_substitution(work: Path, args) -> Optional[str]:
    if not shutil.which("bash") or not os.path.isdir("/dev/fd"):
        return "SKIP: needs bash and /dev/fd"
    got = work / "got.svg"
    script = '"$1" "$2" --format svg -o >(cat > "$3"); status=$?; wait $!; exit $status'
    status, stderr = run_plain(["bash", "-c", script, "bash", args.petalon, small_input(work), str(got)], args)
    problems = run_problems(status, stderr, 0)
    why = complete_svg(got.read_bytes()) if got.exists() else "nothing"
    if why:
        problems.append("the process substitution got " + why)
    return verdict(problems, stderr)


def through_symbolic_link(work: Path, args) -> Optional[str]:
    target_folder = work / "target"
    target_folder.mkdir()
    (target_folder / "t.svg").write_text("old picture")
    out_folder = work / "out"
    os.symlink("../target/t.svg", out_folder / "link.svg")
    os.symlink(str(target_folder / "new.svg"), out_folder / "dangling.svg")
    problems, stderr = [], ""
    for link, target in (("link.svg", "t.svg"), ("dangling.svg", "new.svg")):
        status, stderr = run_plain([args.petalon, small_input(work), "-o", str(out_folder / link)], args)
        problems += run_problems(status, stderr, 0)
        if kind_of(out_folder / link) != "symbolic link":
            problems.append("%s became a %s" % (link, kind_of(out_folder / link)))
        why = complete_svg((target_folder / target).read_bytes()) if (target_folder / target).exists() else "missing"
        if why:
            problems.append("its target %s is %s" % (target, why))
    for folder in (out_folder, target_folder):
        hidden = [p.name for p in folder.iterdir() if p.name.startswith(".")]
        if hidden:
            problems.append("left behind: %s" % hidden)
    return verdict(problems, stderr)


def folder_destination(work: Path, args) -> Optional[str]:
    (work / "out" / "pictures").mkdir()
    os.symlink("pictures", work / "out" / "link")
    problems, stderr = [], ""
    for name in ("pictures", "link"):
        status, stderr = run_plain([args.petalon, small_input(work), "--format", "svg", "-o", str(work / "out" / name)], args)
        problems += run_problems(status, stderr, 1)
        if not re.search(r"out/%s: .*folder" % name, stderr):
            problems.append("no message that %s is a folder" % name)
    if kind_of(work / "out" / "link") != "symbolic link" or list((work / "out" / "pictures").iterdir()):
        problems.append("the folder or its link changed")
    return verdict(problems, stderr)


def keeps_mode_and_owner(work: Path, args) -> Optional[str]:
    picture, other = work / "out" / "pic.svg", work / "out" / "other.svg"
    picture.write_text("old picture")
    picture.chmod(0o600)
    owner = (os.getuid(), os.getgid())
    if os.geteuid() == 0:
        owner = (1234, 5678)
        os.chown(picture, *owner)
    os.link(picture, other)
    status, stderr = run_plain([args.petalon, small_input(work), "-o", str(picture)], args)
    problems = run_problems(status, stderr, 0)
    st = picture.stat()
    if stat.S_IMODE(st.st_mode) != 0o600:
        problems.append("mode %o, expected 600" % stat.S_IMODE(st.st_mode))
    if (st.st_uid, st.st_gid) != owner:
        problems.append("owner %d:%d, expected %d:%d" % (st.st_uid, st.st_gid, *owner))
    why = complete_svg(picture.read_bytes())
    if why:
        problems.append("the picture is " + why)
    # Documented: a hard link is not followed; the other name keeps the old content.
    if other.read_text() != "old picture":
        problems.append("the other hard link changed")
    return verdict(problems, stderr)


NAMESPACE_SCRIPT = r'''
set -eu
[ ! -e /dev/.petalon-scratch ]
mount -t tmpfs -o size=16m,mode=755 petalon-scratch /dev
touch /dev/.petalon-scratch
mknod -m 666 /dev/null c 1 3
mknod -m 666 /dev/zero c 1 5
mknod -m 666 /dev/urandom c 1 9
ln -s /proc/self/fd /dev/fd
ln -s /proc/self/fd/0 /dev/stdin
ln -s /proc/self/fd/1 /dev/stdout
ln -s /proc/self/fd/2 /dev/stderr
status=0
"$1" "$2" --format svg -o "$3" > "$4" || status=$?
stat -c %F /dev/null /dev/stdout
ls -A /dev | tr '\n' ' '
exit $status
'''


def namespace_prefix() -> Optional[str]:
    """Why a private mount namespace cannot be made here, or None when it can."""
    if not shutil.which("unshare"):
        return "unshare (util-linux) is not installed"
    r = subprocess.run(["unshare", "--mount", "--propagation", "private", "true"], capture_output=True)
    if r.returncode != 0:
        return "cannot make a private mount namespace (unshare -m: %s)" % r.stderr.decode(errors="replace").strip()
    return None


def scratch_dev(destination: str):
    """-o DESTINATION inside a private mount namespace whose /dev is a scratch tmpfs: the machine's
    own /dev is never written."""
    def probe(work: Path, args) -> Optional[str]:
        why = namespace_prefix()
        if why:
            return "SKIP: " + why
        captured = work / "out" / "stdout.svg"
        r = subprocess.run(["unshare", "--mount", "--propagation", "private", "sh", "-c", NAMESPACE_SCRIPT, "sh",
                            args.petalon, small_input(work), destination, str(captured)],
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=args.timeout)
        stderr = r.stderr.decode(errors="replace")
        report = r.stdout.decode(errors="replace").splitlines()
        problems = run_problems(r.returncode, stderr, 0)
        if report[:2] != ["character special file", "symbolic link"]:
            problems.append("/dev/null and /dev/stdout are now: %s" % report[:2])
        listing = sorted(report[2].split()) if len(report) > 2 else []
        expected = sorted([".petalon-scratch", "null", "zero", "urandom", "fd", "stdin", "stdout", "stderr"])
        if listing != expected:
            problems.append("/dev holds %s" % listing)
        data = captured.read_bytes()
        if destination == "/dev/stdout":
            why = complete_svg(data)
            if why:
                problems.append("standard output got " + why)
        elif data:
            problems.append("standard output got %d bytes" % len(data))
        return verdict(problems, stderr)
    return probe


def star_input(work: Path, n: int = 400_000) -> str:
    path = work / "in" / "star.csv"
    path.parent.mkdir(parents=True, exist_ok=True)
    with open(path, "w", buffering=1 << 20) as f:
        f.writelines(star_csv(n))
    return str(path)


def wait_for_output_descriptor(proc: subprocess.Popen, folder: Path, timeout: float) -> bool:
    """Waits until proc holds a file in folder open (named or not), that is, until it writes."""
    prefix = str(folder) + "/"
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline and proc.poll() is None:
        try:
            for fd in os.listdir("/proc/%d/fd" % proc.pid):
                try:
                    if os.readlink("/proc/%d/fd/%s" % (proc.pid, fd)).startswith(prefix):
                        return True
                except OSError:
                    pass
        except OSError:
            return False
        time.sleep(0.001)
    return False


def mid_write(work: Path, args, signals: List[int], ignored: List[int], expected) -> List[str]:
    """Starts a big write, sends the signals once the output is open, and returns the problems:
    expected is the exit status, or None for death by the first signal."""
    source = star_input(work)
    out_folder = work / "out"

    def prepare():
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        for sig in ignored:
            signal.signal(sig, signal.SIG_IGN)

    proc = subprocess.Popen([args.petalon, source, "--min-angle", "0", "-o", str(out_folder / "star.svg")],
                            stdin=subprocess.DEVNULL, stderr=subprocess.PIPE, preexec_fn=prepare)
    problems = []
    if not wait_for_output_descriptor(proc, out_folder, args.timeout):
        problems.append("the output was never open to be interrupted")
    time.sleep(0.01)
    for sig in signals:
        proc.send_signal(sig)
    try:
        stderr = proc.communicate(timeout=args.timeout)[1].decode(errors="replace")
    except subprocess.TimeoutExpired:
        proc.kill()
        stderr = proc.communicate()[1].decode(errors="replace")
        problems.append("no end within %.0f s" % args.timeout)
    want = -signals[0] if expected is None else expected
    problems += run_problems(proc.returncode, stderr, want)
    left = sorted(p.name for p in out_folder.iterdir())
    if expected is None and left:
        problems.append("left behind: %s" % left)
    if expected == 0:
        if left != ["star.svg"]:
            problems.append("output folder holds %s" % left)
        else:
            why = complete_svg((out_folder / "star.svg").read_bytes())
            if why:
                problems.append("the picture is " + why)
    if problems and stderr.strip():
        problems[-1] += "\n    stderr: " + stderr.strip()[:300]
    return problems


def ignored_signals_stay_ignored(work: Path, args) -> Optional[str]:
    return verdict(mid_write(work, args, [signal.SIGINT, signal.SIGHUP], [signal.SIGINT, signal.SIGHUP], 0))


def fatal_signals_leave_nothing(work: Path, args) -> Optional[str]:
    problems = []
    for sig in (signal.SIGKILL, signal.SIGPIPE, signal.SIGUSR1, signal.SIGALRM, signal.SIGTERM):
        run_folder = work / signal.Signals(sig).name
        (run_folder / "out").mkdir(parents=True)
        problems += ["%s: %s" % (signal.Signals(sig).name, p) for p in mid_write(run_folder, args, [sig], [], None)]
    return verdict(problems)


def file_size_limit_leaves_nothing(work: Path, args) -> Optional[str]:
    """RLIMIT_FSIZE ends the run with SIGXFSZ at the write that crosses it."""
    out_folder = work / "out"

    def prepare():
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        resource.setrlimit(resource.RLIMIT_FSIZE, (4 * MIB, resource.RLIM_INFINITY))

    status, stderr = run_plain([args.petalon, star_input(work, 100_000), "--min-angle", "0", "-o", str(out_folder / "star.svg")],
                               args, preexec_fn=prepare)
    problems = run_problems(status, stderr, -signal.SIGXFSZ)
    left = sorted(p.name for p in out_folder.iterdir())
    if left:
        problems.append("left behind: %s" % left)
    return verdict(problems, stderr)


def planted_libraries(work: Path, args) -> Optional[str]:
    """Run from a folder holding a broken file named after each library the command needs: an empty
    element in the run path (the current folder) would load them."""
    if not shutil.which("readelf"):
        return "SKIP: readelf (binutils) is not installed"
    dynamic = subprocess.run(["readelf", "-d", os.path.realpath(args.petalon)], capture_output=True, text=True).stdout
    needed = re.findall(r"\(NEEDED\).*\[(.+)\]", dynamic)
    runpath = re.findall(r"\((?:RUNPATH|RPATH)\).*\[(.*)\]", dynamic)
    folder = work / "in"
    source = small_input(work)
    for name in needed:
        (folder / name).write_bytes(b"not a library")
    status, stderr = run_plain([args.petalon, source, "-o", str(work / "out" / "t.svg")], args, cwd=folder)
    problems = run_problems(status, stderr, 0)
    for path in runpath:
        if "" in path.split(":"):
            problems.append("the run path %r has an empty element" % path)
    return verdict(problems, stderr)


def exclude_in_deep_folders(work: Path, args) -> Optional[str]:
    """Folders 6,000 deep (too deep for the rows' snapshots), --exclude tried on every tail of
    every path: this took 79 s."""
    top = work / "chain"
    top.mkdir()
    fd = os.open(top, os.O_RDONLY | os.O_DIRECTORY)
    try:
        for _ in range(6000):
            os.mkdir("d", dir_fd=fd)
            inner = os.open("d", os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
            os.close(fd)
            fd = inner
        os.close(os.open("f.o", os.O_WRONLY | os.O_CREAT, dir_fd=fd))
        os.close(fd)
        fd = -1
        picture = work / "out" / "chain.json"
        status, stderr = run_plain([args.petalon, str(top), "--exclude", "*.o", "--exclude", "d*q", "-o", str(picture)], args)
        problems = run_problems(status, stderr, 0)
        if not problems:
            names = [n.get("name") for n in json_nodes(picture)]
            if "f.o" in names or names.count("d") != 6000:
                problems.append("expected 6,000 folders and no f.o, found %d folders%s" % (names.count("d"), " and f.o" * ("f.o" in names)))
        return verdict(problems, stderr)
    finally:
        if fd >= 0:
            os.close(fd)
        subprocess.run(["rm", "-rf", str(top)])


NOBODY = 65534


def as_nobody(*argv: str) -> None:
    subprocess.run(["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups", "--", *argv], check=True)


def sticky_folder_links(work: Path, args) -> Optional[str]:
    """Root writes into sticky folders anyone may write to, where the user nobody has put names."""
    if os.geteuid() != 0 or not shutil.which("setpriv"):
        return "SKIP: needs root and setpriv to act as a second user"
    for folder in (work, work.parent):  # nobody reaches the scratch folders
        folder.chmod(folder.stat().st_mode | 0o111)
    shared, theirs = work / "shared", work / "theirs"
    shared.mkdir(mode=0o1777)
    theirs.mkdir()
    shared.chmod(0o1777)
    os.chown(theirs, NOBODY, NOBODY)
    theirs.chmod(0o1777)
    secret = work / "secret"
    secret.write_text("root only")
    secret.chmod(0o600)
    as_nobody("ln", "-s", str(secret), str(shared / "link.svg"))
    as_nobody("sh", "-c", "echo nobody > '%s'" % (shared / "nobodys.svg"))
    as_nobody("ln", "-s", str(work / "out" / "via-theirs.svg"), str(theirs / "link.svg"))
    os.symlink(str(work / "out" / "via-own.svg"), shared / "own-link.svg")
    problems, stderr = [], ""
    for name, status, pattern in (("shared/link.svg", 1, r"symbolic link of user 65534 .*not followed"),
                                  ("shared/nobodys.svg", 1, r"belongs to user 65534 .*not replaced"),
                                  ("shared/own-link.svg", 0, ""), ("theirs/link.svg", 0, ""), ("shared/new.svg", 0, "")):
        status_got, stderr = run_plain([args.petalon, small_input(work), "-o", str(work / name)], args)
        problems += ["%s: %s" % (name, p) for p in run_problems(status_got, stderr, status)]
        if pattern and not re.search(pattern, stderr):
            problems.append("%s: no message saying why" % name)
    if secret.read_text() != "root only" or (shared / "nobodys.svg").read_text() != "nobody\n":
        problems.append("another user's link or file was written through")
    for written in (work / "out" / "via-own.svg", work / "out" / "via-theirs.svg", shared / "new.svg"):
        why = complete_svg(written.read_bytes()) if written.exists() else "missing"
        if why:
            problems.append("%s is %s" % (written.name, why))
    hidden = [p.name for p in shared.iterdir() if p.name.startswith(".")]
    if hidden:
        problems.append("left behind: %s" % hidden)
    return verdict(problems, stderr)


PROBES = [
    Probe("output to a FIFO", fifo_destination),
    Probe("output to a socket", socket_destination),
    Probe("output to >(...) (/dev/fd/N)", process_substitution),
    Probe("output through a symbolic link", through_symbolic_link),
    Probe("output is a folder or a link to one", folder_destination),
    Probe("output /dev/null in a scratch /dev", scratch_dev("/dev/null")),
    Probe("output /dev/stdout in a scratch /dev", scratch_dev("/dev/stdout")),
    Probe("rewrite keeps mode, owner, hard link", keeps_mode_and_owner),
    Probe("another user's link or file in /tmp-like folder", sticky_folder_links),
    Probe("--exclude in folders 6,000 deep", exclude_in_deep_folders),
    Probe("ignored SIGINT/SIGHUP mid-write", ignored_signals_stay_ignored),
    Probe("fatal signals mid-write leave nothing", fatal_signals_leave_nothing),
    Probe("file size limit mid-write leaves nothing", file_size_limit_leaves_nothing),
    Probe("libraries planted in the current folder", planted_libraries),
]


def run_probe(probe: Probe, base: Path, args) -> Optional[str]:
    work = base / ("probe_" + re.sub(r"\W+", "_", probe.name))
    (work / "out").mkdir(parents=True)
    start = time.monotonic()
    try:
        return probe.run(work, args)
    except (OSError, subprocess.SubprocessError) as e:
        return "the probe failed: %s" % e
    finally:
        probe.seconds = time.monotonic() - start


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--petalon", required=True, help="the command under test")
    ap.add_argument("--sanitized", action="store_true",
                    help="the command is built with sanitizers: allow for their memory and time")
    ap.add_argument("--only", default="", help="run only the rows whose name matches this pattern")
    args = ap.parse_args()
    args.petalon = os.path.abspath(args.petalon)
    # Sanitizers keep shadow memory and quarantine beside the program's own.
    args.base_mib = 64 if args.sanitized else 48
    args.memory_factor = 2 if args.sanitized else 1
    args.timeout = 120 if args.sanitized else 60
    args.restriction = restriction_prefix()
    if not os.access(TIME, os.X_OK):
        print("%s is missing: install the Debian package \"time\"" % TIME)
        return 1

    failed = 0
    with tempfile.TemporaryDirectory(prefix="petalon-hostile-") as tmp:
        base = Path(tmp)
        for row in ROWS:
            if args.only and not re.search(args.only, row.name):
                continue
            row.measured = None
            why = run_row(row, args.petalon, base, args)
            figures = ""
            if row.measured:
                status, rss, seconds = row.measured
                figures = "(exit %d, %.1f MiB, %.2f s)" % (status, rss / MIB, seconds)
            if why is None:
                print("ok    %-40s %s" % (row.name, figures))
            elif why.startswith("SKIP"):
                print("skip  %-40s %s" % (row.name, why[6:]))
            else:
                failed += 1
                print("FAIL  %-40s %s\n    %s" % (row.name, figures, why))
            sys.stdout.flush()
        for probe in PROBES:
            if args.only and not re.search(args.only, probe.name):
                continue
            why = run_probe(probe, base, args)
            figures = "(%.2f s)" % probe.seconds
            if why is None:
                print("ok    %-40s %s" % (probe.name, figures))
            elif why.startswith("SKIP"):
                print("skip  %-40s %s" % (probe.name, why[6:]))
            else:
                failed += 1
                print("FAIL  %-40s %s\n    %s" % (probe.name, figures, why))
            sys.stdout.flush()
    print("%d row(s) failed" % failed if failed else "all rows passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
