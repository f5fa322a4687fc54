#!/usr/bin/env python3
"""Checks every #include of the rooms against the rule their CMake declarations state.

The build writes the rule (room-rules.tsv, from petalon_room/petalon_rule in cmake/
PetalonRooms.cmake): one line per room with its folder, the rooms it uses and the third-party
libraries it may include. A file of a room may include its own room's headers, those of the rooms
it uses, the standard and system headers, and the headers of its third-party libraries; a room
may only use rooms declared before it, so the graph has no cycle. Every C++ file below engine/
belongs to a room. Exit status 1 and one line per broken rule, with the file and line.
"""
import argparse
import os
import re
import sys

# Third-party headers by the library they belong to; any other <...> header is the system's.
EXTERNAL_HEADERS = {
    "simdjson": r"simdjson",
    "cairo": r"cairo[-\w]*\.h$",
    "fontconfig": r"fontconfig/",
    "libpng": r"png(conf)?\.h$",
    "zlib": r"z(lib|conf)\.h$",
    "zstd": r"zstd(_errors)?\.h$",
    "CLI11": r"CLI/",
    "valgrind": r"valgrind/",
    "pango": r"pango/",
    "harfbuzz": r"(hb[-\w]*\.h$|harfbuzz/)",
    "glib": r"(glib|gobject)[-\w/]*\.h$",
    "icu": r"unicode/",
    "utf8proc": r"utf8proc\.h$",
    "pybind11": r"pybind11/",
    "python": r"Python\.h$",
    "gtest": r"gtest/",
    "benchmark": r"benchmark/",
}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")


def read_rules(path):
    rooms = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            if not line.strip():
                continue
            name, folder, uses, external = (line.rstrip("\n").split("\t") + ["", "", ""])[:4]
            rooms.append({"name": name, "folder": folder.rstrip("/"), "uses": uses.split(),
                          "external": external.split()})
    return rooms


def check(source, rooms):
    problems = []
    declared = set()
    for room in rooms:
        for used in room["uses"]:
            if used not in declared:
                problems.append(f"{room['name']}: uses {used}, which is not declared before it "
                                "(rooms use only the rooms below them)")
        for lib in room["external"]:
            if lib not in EXTERNAL_HEADERS:
                problems.append(f"{room['name']}: the library {lib} is not known to {os.path.basename(__file__)}")
        declared.add(room["name"])

    by_folder = sorted(rooms, key=lambda r: len(r["folder"]), reverse=True)

    def room_of(path):
        for room in by_folder:
            if path == room["folder"] or path.startswith(room["folder"] + "/"):
                return room
        return None

    def external_of(header):
        for lib, pattern in EXTERNAL_HEADERS.items():
            if re.match(pattern, header):
                return lib
        return None

    files = []
    for room in rooms:
        top = os.path.join(source, room["folder"])
        for folder, _, names in os.walk(top):
            if "node_modules" in folder:
                continue
            for name in sorted(names):
                if name.endswith(SOURCE_SUFFIXES):
                    rel = os.path.relpath(os.path.join(folder, name), source)
                    if room_of(rel) is room:
                        files.append((rel, room))
    engine = os.path.join(source, "engine")
    for folder, _, names in os.walk(engine):
        for name in names:
            rel = os.path.relpath(os.path.join(folder, name), source)
            if name.endswith(SOURCE_SUFFIXES) and room_of(rel) is None:
                problems.append(f"{rel}: in no room (declare its folder with petalon_room in engine/CMakeLists.txt)")

    for rel, room in sorted(files):
        allowed = {room["name"], *room["uses"]}
        with open(os.path.join(source, rel), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                header = m.group(2)
                target = room_of(header)
                if target is not None:
                    if target["name"] not in allowed:
                        uses = ", ".join(room["uses"]) or "no other room"
                        problems.append(f"{rel}:{number}: includes {header}, but the {room['name']} room uses "
                                        f"{uses}")
                    continue
                if m.group(1) == '"':
                    problems.append(f"{rel}:{number}: includes \"{header}\", which is in no room: name our headers "
                                    "from the top of the source tree (\"engine/text/NumberFormat.h\")")
                    continue
                lib = external_of(header)
                if lib is not None and lib not in room["external"]:
                    problems.append(f"{rel}:{number}: includes <{header}> of {lib}, which the {room['name']} room "
                                    "does not declare (EXTERNAL in its petalon_room)")
    return problems, len(files)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rules", required=True, help="room-rules.tsv from the build folder")
    parser.add_argument("--source", required=True, help="the source tree")
    args = parser.parse_args()
    problems, count = check(args.source, read_rules(args.rules))
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} broken rules; the rule is in engine/CMakeLists.txt (engine/README.md explains it)")
        return 1
    print(f"{count} files keep the include rule")
    return 0


if __name__ == "__main__":
    sys.exit(main())
