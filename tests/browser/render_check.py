#!/usr/bin/env python3
"""Renders a sunburst SVG in headless Chromium and checks pixels of the screenshot.

Checks: the centre of the picture shows the root's disc (or the background round which rings of
equal area start), a point inside the root's ring has the
root's fill and a point inside the widest first-level sector has that sector's fill. The
expected colours and places are read from the SVG itself. Without Chromium it fails.
With --petalon the command also draws the same tree as PNG and as PDF (rendered by pdftoppm),
and each must pass the same probes as the SVG and carry about as much label ink inside that
sector as Chromium's rendering of the SVG does.

  render_check.py --svg FILE.svg --work-dir DIR
  render_check.py --petalon EXE --input TREE.json --work-dir DIR   (draws SVG, PNG and PDF first)
"""
import argparse
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib

SVG_NS = "{http://www.w3.org/2000/svg}"
WINDOW = 800
TOLERANCE = 10  # per channel, 0-255


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def decode_png(path):
    """Returns (width, height, rows) with rows[y][x] = (r, g, b) for 8-bit RGB(A)/grey PNGs."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(path + " is not a PNG file")
    pos, idat, header = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    channels = {0: 1, 2: 3, 4: 2, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace != 0:
        fail("unsupported PNG layout (depth %d, colour type %d, interlace %d)" % (depth, colour, interlace))
    raw = zlib.decompress(b"".join(idat))
    stride = width * channels
    rows, previous, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        if channels >= 3:
            rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        else:
            rows.append([(line[x * channels],) * 3 for x in range(width)])
        previous = line
    return width, height, rows


def hex_colour(text):
    text = text.strip()
    if not (text.startswith("#") and len(text) == 7):
        fail("unexpected colour " + repr(text))
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


def path_points(d):
    """The vertices of a path made of M/L commands and implicit line-tos ("M1 2L3-4 5 6Z")."""
    numbers, token = [], ""
    for ch in d:
        if ch.isdigit() or ch == "." or (ch == "-" and not token) or (ch in "eE" and token):
            token += ch
        elif ch == "-":
            numbers.append(float(token))
            token = "-"
        else:
            if token:
                numbers.append(float(token))
            token = ""
    if token:
        numbers.append(float(token))
    return list(zip(numbers[0::2], numbers[1::2]))


def inside(point, polygon):
    x, y = point
    result = False
    for (x1, y1), (x2, y2) in zip(polygon, polygon[1:] + polygon[:1]):
        if (y1 > y) != (y2 > y) and x < (x2 - x1) * (y - y1) / (y2 - y1) + x1:
            result = not result
    return result


def render(svg, png):
    browser = shutil.which("chromium") or shutil.which("chromium-browser")
    if not browser:
        fail("chromium is not installed (scripts/install-deps.sh installs it)")
    profile = tempfile.mkdtemp(prefix="petalon-browser-")
    command = [browser, "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
               "--disable-component-update", "--disable-sync", "--hide-scrollbars",
               "--user-data-dir=" + profile, "--screenshot=" + png, "--window-size=%d,%d" % (WINDOW, WINDOW)]
    if os.geteuid() == 0:
        command.append("--no-sandbox")  # the sandbox refuses to start as root
    command.append("file://" + os.path.abspath(svg))
    try:
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=90)
    except subprocess.TimeoutExpired:
        fail("chromium did not finish within 90 s")
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    if done.returncode != 0 or not os.path.exists(png):
        fail("chromium failed (status %d):\n%s" % (done.returncode, done.stdout.decode(errors="replace")))


def run_petalon(petalon, tree, output):
    done = subprocess.run([petalon, tree, "-o", output], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if done.returncode != 0:
        fail("petalon failed:\n" + done.stdout.decode(errors="replace"))


def render_pdf(pdf, png):
    """The PDF's page as a PNG at 72 dpi: one pixel per point, as the SVG's pixels."""
    tool = shutil.which("pdftoppm")
    if not tool:
        fail("pdftoppm is not installed (poppler-utils; scripts/install-deps.sh installs it)")
    done = subprocess.run([tool, "-r", "72", "-png", "-singlefile", pdf, png[:-len(".png")]],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if done.returncode != 0 or not os.path.exists(png):
        fail("pdftoppm failed:\n" + done.stdout.decode(errors="replace"))


def dark_pixels(image, box, polygon):
    """How many pixels whose centres lie inside the polygon (view-box units) are dark: text."""
    width, height, pixels = image
    scale = width / box[2]
    xs, ys = [x for x, _ in polygon], [y for _, y in polygon]
    count = 0
    for py in range(max(0, int((min(ys) - box[1]) * scale)), min(height, int((max(ys) - box[1]) * scale) + 1)):
        for px in range(max(0, int((min(xs) - box[0]) * scale)), min(width, int((max(xs) - box[0]) * scale) + 1)):
            if max(pixels[py][px]) < 110 and inside((box[0] + (px + 0.5) / scale, box[1] + (py + 0.5) / scale), polygon):
                count += 1
    return count


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--svg")
    parser.add_argument("--petalon")
    parser.add_argument("--input")
    parser.add_argument("--work-dir", required=True)
    args = parser.parse_args()
    os.makedirs(args.work_dir, exist_ok=True)
    svg = args.svg
    images = []  # (what, PNG file) besides Chromium's screenshot
    if args.petalon:
        svg = os.path.join(args.work_dir, "example.svg")
        run_petalon(args.petalon, args.input, svg)
        png = os.path.join(args.work_dir, "example.png")
        run_petalon(args.petalon, args.input, png)
        pdf = os.path.join(args.work_dir, "example.pdf")
        run_petalon(args.petalon, args.input, pdf)
        page = os.path.join(args.work_dir, "example-pdf.png")
        if os.path.exists(page):
            os.remove(page)
        render_pdf(pdf, page)
        images = [("PNG", png), ("PDF page", page)]
    if not svg:
        parser.error("give --svg or --petalon with --input")

    root = ET.parse(svg).getroot()
    box = [float(v) for v in root.get("viewBox").split()]
    if box[2] != box[3]:
        fail("the view box is not square: %s" % box)
    background = None
    for rect in root.iter(SVG_NS + "rect"):
        background = hex_colour(rect.get("fill"))
        break
    sectors = []
    for path in root.iter(SVG_NS + "path"):
        if path.find(SVG_NS + "title") is not None:
            sectors.append((path_points(path.get("d")), hex_colour(path.get("fill"))))
    if not sectors:
        fail("no sectors in " + svg)

    screenshot = os.path.join(args.work_dir, "screenshot.png")
    if os.path.exists(screenshot):
        os.remove(screenshot)
    render(svg, screenshot)
    probes = choose_probes(sectors)
    labelled = check_image("Chromium's SVG", decode_png(screenshot), box, background, probes)
    if images and labelled < 20:
        fail("Chromium's SVG shows no label in the widest first-level sector (%d dark pixels)" % labelled)
    size = round(float(root.get("width", WINDOW)))
    for what, path in images:
        image = decode_png(path)
        if (image[0], image[1]) != (size, size):
            fail("%s is %dx%d, the SVG %dx%d" % (what, image[0], image[1], size, size))
        ink = check_image(what, image, box, background, probes)
        # The sector's name is drawn as in the SVG: about as much dark ink in the same place.
        if not 0.5 * labelled <= ink <= 2 * labelled:
            fail("%s has %d dark label pixels in the widest first-level sector, Chromium's SVG %d"
                 % (what, ink, labelled))
        print("ok: %s has %d dark label pixels there (SVG %d)" % (what, ink, labelled))
    print("all pixel checks passed (%s)" % ", ".join([screenshot] + [p for _, p in images]))


def choose_probes(sectors):
    """Points to probe, with the colour each must have: the root's ring and the widest
    first-level sector (clear of its label), and that sector's outline for the label check."""
    # The root is drawn first; its ring lies between the smallest and largest radius of its outline.
    root_points, root_fill = sectors[0]
    radii = [math.hypot(x, y) for x, y in root_points]
    inner, outer = min(radii), max(radii)
    # Upper right: away from the root's label, which runs along the bottom of its ring.
    angle = -math.pi / 2 + 0.6
    mid = (inner + outer) / 2
    root_point = (mid * math.cos(angle), mid * math.sin(angle))
    if not inside(root_point, root_points):
        fail("the root's outline does not contain its own ring")

    # The widest sector of the first ring outside the root's.
    best = None
    for points, fill in sectors[1:]:
        r = [math.hypot(x, y) for x, y in points]
        if not (outer < min(r) < outer + 2):
            continue
        angles = sorted(math.atan2(y, x) for x, y in points)
        # Angular width, allowing for a sector across the ±π cut.
        gaps = [b - a for a, b in zip(angles, angles[1:])] + [angles[0] + 2 * math.pi - angles[-1]]
        widest_gap = max(gaps)
        width_angle = 2 * math.pi - widest_gap
        if best is None or width_angle > best[0]:
            start = angles[(gaps.index(widest_gap) + 1) % len(angles)]
            best = (width_angle, start, min(r), max(r), points, fill)
    if best is None:
        fail("no first-level sector found")
    width_angle, start, r1, r2, points, fill = best
    # Near the inner edge and a quarter of the way round: clear of arc and radial labels.
    angle = start + width_angle * 0.25
    radius = r1 + 0.15 * (r2 - r1)
    point = (radius * math.cos(angle), radius * math.sin(angle))
    if not inside(point, points):
        fail("the chosen point is not inside the first-level sector")
    if fill == root_fill:
        fail("a first-level sector has the root's colour")
    # The root drawn as the centre disc (rings of equal thickness) covers the centre.
    return {"root": (root_point, root_fill), "first": (point, fill, points), "disc": inner < 1e-6}


def check_image(what, image, box, background, probes):
    """Checks the probes in one rendering; returns the dark pixels in the first-level sector."""
    width, height, pixels = image
    scale = width / box[2]

    def pixel(x, y):
        px, py = int((x - box[0]) * scale), int((y - box[1]) * scale)
        if not (0 <= px < width and 0 <= py < height):
            fail("%s: point (%g, %g) falls outside the %dx%d picture" % (what, x, y, width, height))
        return pixels[py][px]

    def expect(name, point, colour):
        got = pixel(*point)
        if any(abs(a - b) > TOLERANCE for a, b in zip(got, colour)):
            fail("%s: %s at (%.2f, %.2f): expected #%02x%02x%02x, found #%02x%02x%02x"
                 % ((what, name) + point + colour + got))
        print("ok: %s: %s at (%.2f, %.2f) is #%02x%02x%02x" % ((what, name) + point + got))

    if probes["disc"]:
        expect("centre (the root's disc)", (0.0, 0.0), probes["root"][1])
    elif background is not None:
        expect("centre (background)", (0.0, 0.0), background)
    expect("root ring", *probes["root"])
    point, fill, outline = probes["first"]
    expect("first-level sector", point, fill)
    return dark_pixels(image, box, outline)


if __name__ == "__main__":
    main()
