#!/usr/bin/env python3
"""Counts the labels of sunburst SVGs by their size in output pixels.

  count_labels.py PICTURE.svg...   prints, per file, the labels at 8 px or more and those smaller

A label's size is its font size in view-box units times the picture's pixels per unit (width
over the view box's width). The caption (what was left out) and the title are not counted; the
centre lines are.
"""
import sys
import xml.etree.ElementTree as ET

NS = "{http://www.w3.org/2000/svg}"
FLOOR = 8.0

for path in sys.argv[1:]:
    root = ET.parse(path).getroot()
    box = [float(v) for v in root.get("viewBox").split()]
    scale = float(root.get("width", "800")) / box[2]
    legible = small = 0
    for t in root.iter(NS + "text"):
        text = "".join(t.itertext())
        y = float(t.get("y", "0"))
        if "not shown" in text or (t.get("x") == "0" and abs(y) > box[2] * 0.4):
            continue
        size = t.get("font-size")
        if size is None:
            continue
        if float(size) * scale >= FLOOR - 1e-6:
            legible += 1
        else:
            small += 1
    print("%s: %d labels at %g px or more, %d smaller" % (path, legible, FLOOR, small))
