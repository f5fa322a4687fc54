#!/usr/bin/env python3
"""Names in many scripts (scripts.json) drawn as SVG, PNG and PDF: the labels of the PNG and of
the PDF's page (pdftoppm) must lie where Chromium draws the SVG's, sector by sector; no
character may be left to a box; every "…" must follow a whole character; and pdftotext must
find every label of the PDF whole.

A label's ink is what a picture has beyond the same picture drawn with --no-labels. Sector by
sector, most of one renderer's ink must lie within a few pixels of the other's, and the amounts
must be alike: Arabic drawn unjoined or left to right, Hebrew reversed or boxes for the scripts
the first face lacks all fail that. Exits 77 (skip) without Chromium.

  scripts_check.py --petalon EXE --input scripts.json --work-dir DIR [--text-of TREE.json ARGS...]
"""
import argparse
import json
import math
import os
import shutil
import subprocess
import sys
import unicodedata
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from render_check import SVG_NS, decode_png, fail, path_points, render, render_pdf  # noqa: E402

NEAR = 1           # pixels: ink this close to the other renderer's counts as the same
INK = 48           # per channel, 0-255: a pixel that differs this much from the unlabelled picture
MIN_INK = 30       # pixels: sectors with less ink in Chromium's picture are not compared
MIN_SHARED = 0.9   # of each renderer's ink within NEAR pixels of the other's
SKIN_TONES = range(0x1F3FB, 0x1F400)
REGIONAL = range(0x1F1E6, 0x1F200)


def petalon(exe, tree, output, *extra):
    done = subprocess.run([exe, tree, "-o", output, *extra], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if done.returncode != 0:
        fail("petalon %s -o %s failed:\n%s" % (tree, output, done.stderr.decode(errors="replace")))
    return done.stderr.decode(errors="replace")


def ink(labelled, plain):
    """The pixels where the labelled picture differs from the unlabelled one."""
    (width, height, a), (_, _, b) = labelled, plain
    return {(x, y) for y in range(height) for x in range(width)
            if max(abs(p - q) for p, q in zip(a[y][x], b[y][x])) > INK}


def near(points):
    grown = set()
    for x, y in points:
        for dy in range(-NEAR, NEAR + 1):
            for dx in range(-NEAR, NEAR + 1):
                grown.add((x + dx, y + dy))
    return grown


class Sectors:
    """Finds the sector a pixel lies in by its radius and angle round the picture's centre."""

    def __init__(self, svg, size):
        root = ET.parse(svg).getroot()
        box = [float(v) for v in root.get("viewBox").split()]
        self.scale = size / box[2]
        self.origin = (-box[0] * self.scale, -box[1] * self.scale)
        self.sectors = []
        for path in root.iter(SVG_NS + "path"):
            title = path.find(SVG_NS + "title")
            if title is None:
                continue
            points = path_points(path.get("d"))
            radii = [math.hypot(x, y) for x, y in points]
            angles = sorted(math.atan2(y, x) for x, y in points)
            gaps = [b - a for a, b in zip(angles, angles[1:])] + [angles[0] + 2 * math.pi - angles[-1]]
            widest = max(gaps)
            start = angles[(gaps.index(widest) + 1) % len(angles)]
            self.sectors.append((title.text.split(":")[0], min(radii), max(radii), start, 2 * math.pi - widest))

    def of(self, px, py):
        x, y = (px + 0.5 - self.origin[0]) / self.scale, (py + 0.5 - self.origin[1]) / self.scale
        r, a = math.hypot(x, y), math.atan2(y, x)
        found = "centre"
        for name, inner, outer, start, sweep in self.sectors:
            if inner <= r <= outer and (a - start) % (2 * math.pi) <= sweep:
                found = name  # the last (the deepest) wins: the root's disc holds the centre labels
        return found


def by_sector(points, sectors):
    groups = {}
    for p in points:
        groups.setdefault(sectors.of(*p), set()).add(p)
    return groups


def compare(what, theirs, ours, sectors):
    """Each sector's ink in our rendering against Chromium's."""
    mine, chromium = by_sector(ours, sectors), by_sector(theirs, sectors)
    compared = 0
    for name, reference in sorted(chromium.items()):
        if len(reference) < MIN_INK:
            continue
        compared += 1
        got = mine.get(name, set())
        shared_ours = len(got & near(reference)) / max(1, len(got))
        shared_theirs = len(reference & near(got)) / len(reference)
        amount = len(got) / len(reference)
        verdict = "ok" if min(shared_ours, shared_theirs) >= MIN_SHARED and 0.6 <= amount <= 1.6 else "FAIL"
        print("%s: %s: %r: %d ink pixels against Chromium's %d, %.0f%% and %.0f%% shared"
              % (verdict, what, name, len(got), len(reference), 100 * shared_ours, 100 * shared_theirs))
        if verdict != "ok":
            fail("%s draws the labels of %r elsewhere than Chromium does" % (what, name))
    if compared < 20:
        fail("%s: only %d sectors carry labels in Chromium's picture" % (what, compared))


def whole_characters(svg, names):
    """Every shortened label is a name's beginning that ends after a whole character."""
    shortened = 0
    for text in ET.parse(svg).getroot().iter(SVG_NS + "text"):
        shown = "".join(text.itertext())
        if not shown.endswith("\u2026"):
            continue
        kept = shown[:-1]
        name = next((n for n in names if n.startswith(kept)), None)
        if name is None:
            fail("%r is no name's beginning" % shown)
        shortened += 1
        rest = name[len(kept):].lstrip(" ")
        following = ord(rest[0]) if rest else 0
        trailing_flags = len(kept) - len(kept.rstrip("".join(map(chr, REGIONAL))))
        if (unicodedata.category(rest[0]).startswith("M") if rest else False) or following in SKIN_TONES \
                or following == 0x200D or kept.endswith("\u200d") or trailing_flags % 2:
            fail("%r cuts %r inside a character" % (shown, name))
    if shortened < 8:
        fail("only %d labels are shortened" % shortened)
    print("ok: %d shortened labels end after whole characters" % shortened)


def pdf_text(exe, tree, work, extra, skip=()):
    """pdftotext of the tree's PDF holds every label its SVG shows, whole."""
    svg, pdf = os.path.join(work, "text.svg"), os.path.join(work, "text.pdf")
    petalon(exe, tree, svg, *extra)
    petalon(exe, tree, pdf, *extra)
    done = subprocess.run(["pdftotext", pdf, "-"], stdout=subprocess.PIPE)
    if done.returncode != 0:
        fail("pdftotext failed on " + pdf)
    found = " ".join(done.stdout.decode().replace("\u202b", "").replace("\u202c", "").split())
    labels = [" ".join("".join(t.itertext()).split()) for t in ET.parse(svg).getroot().iter(SVG_NS + "text")]
    def has(label):
        if any(s in label for s in skip):
            return True
        if not any(unicodedata.bidirectional(c) in ("R", "AL") for c in label):
            return label in found
        # Right-to-left lines come out in the order they are seen, their digits and "…" apart.
        return all(word in found for word in label.replace("\u2026", " ").split())

    missing = [label for label in labels if not has(label)]
    if missing or not labels:
        fail("pdftotext of %s lacks %d of its %d labels: %r" % (pdf, len(missing), len(labels), missing[:10]))
    print("ok: pdftotext finds all %d labels of %s" % (len(labels), tree))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--petalon", required=True)
    parser.add_argument("--input", required=True)
    parser.add_argument("--work-dir", required=True)
    parser.add_argument("--text-of", nargs=argparse.REMAINDER, default=[])
    args = parser.parse_args()
    if not (shutil.which("chromium") or shutil.which("chromium-browser")):
        print("SKIP: chromium is not installed")
        sys.exit(77)
    os.makedirs(args.work_dir, exist_ok=True)
    work = args.work_dir

    images = {}
    for labels in ("labelled", "plain"):
        # Rings of equal area: the fixture's small leaves are narrow enough to be cut.
        extra = ("--equal-area",) if labels == "labelled" else ("--equal-area", "--no-labels")
        svg, png, pdf = (os.path.join(work, labels + "." + f) for f in ("svg", "png", "pdf"))
        warnings = petalon(args.petalon, args.input, svg, *extra) + petalon(args.petalon, args.input, png, *extra) \
            + petalon(args.petalon, args.input, pdf, *extra)
        if "font" in warnings:
            fail("a character is left to a box:\n" + warnings)
        shot, page = os.path.join(work, labels + "-chromium.png"), os.path.join(work, labels + "-pdf.png")
        for stale in (shot, page):
            if os.path.exists(stale):
                os.remove(stale)
        render(svg, shot)
        render_pdf(pdf, page)
        images[labels] = {"Chromium": decode_png(shot), "PNG": decode_png(png), "PDF page": decode_png(page)}
    # A character no font has (one of Unicode's private use) is said once, with the others.
    unknown = os.path.join(work, "unknown.json")
    with open(unknown, "w", encoding="utf-8") as f:
        json.dump({"name": "r", "children": [{"name": "a\ue000\ue001\ue000 b", "size": 2}, {"name": "c", "size": 1}]}, f)
    for output in ("unknown.png", "unknown.pdf"):
        said = petalon(args.petalon, unknown, os.path.join(work, output)).splitlines()
        if len(said) != 1 or "U+E000" not in said[0] or "1 other character" not in said[0]:
            fail("%s: a character no font has is not said once: %r" % (output, said))
    print("ok: " + said[0])

    size = images["labelled"]["Chromium"][0]
    sectors = Sectors(os.path.join(work, "labelled.svg"), size)
    inks = {what: ink(images["labelled"][what], images["plain"][what]) for what in images["labelled"]}
    for what in ("PNG", "PDF page"):
        compare(what, inks["Chromium"], inks[what], sectors)

    names = []
    stack = [json.load(open(args.input, encoding="utf-8"))]
    while stack:
        node = stack.pop()
        names.append(node["name"])
        stack.extend(node.get("children", []))
    whole_characters(os.path.join(work, "labelled.svg"), names)
    # Poppler gives Arabic letters one by one and guesses the spaces between them.
    pdf_text(args.petalon, args.input, work, ["--equal-area"], skip=[chr(c) for c in range(0x600, 0x700)])
    if args.text_of:
        pdf_text(args.petalon, args.text_of[0], work, args.text_of[1:])
    print("all checks passed")


if __name__ == "__main__":
    main()
