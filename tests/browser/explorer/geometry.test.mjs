// The explorer's arithmetic, on tables of cases: the zoom's angle and ring mapping, the hit
// test's searches, the label policy and the number formats.
import test from "node:test";
import assert from "node:assert/strict";
import * as G from "../../../engine/explorer/src/geometry.js";

const PI = Math.PI;
const close = (a, b, eps = 1e-9) => assert.ok(Math.abs(a - b) <= eps, `${a} is not ${b}`);

test("rings follow the layout: root 5..15, a gap of 1, equal area or equal thickness", () => {
  const area = G.ringRadii(4, true);
  const even = G.ringRadii(4, false);
  assert.deepEqual([area.inner[0], area.outer[0]], [5, 15]);
  assert.deepEqual(Array.from(even.inner), [5, 16, 27, 38]);
  assert.deepEqual(Array.from(even.outer), [15, 26, 37, 48]);
  for (let i = 1; i < 4; i++) {
    close(area.inner[i], area.outer[i - 1] + 1);
    const ringArea = (k) => PI * (area.outer[k] ** 2 - area.inner[k] ** 2);
    close(ringArea(i), ringArea(0), 1e-9 * ringArea(0));
  }
});

test("the angle map spreads the focus round the whole circle from the top", () => {
  const cases = [
    // [focus from, focus to, layout angle, screen angle]
    [-PI / 2, (3 * PI) / 2, 0, 0],
    [-PI / 2, (3 * PI) / 2, PI, PI],
    [0, PI / 2, 0, -PI / 2],
    [0, PI / 2, PI / 4, PI / 2],
    [0, PI / 2, (3 * PI) / 8, PI],
    [1, 1.001, 1.0005, PI / 2],
  ];
  for (const [from, to, a, screen] of cases) {
    const m = G.angleMap(from, to);
    close(m.k * a + m.b, screen, 1e-6);
    close(G.layoutAngle(m, screen), a, 1e-9);
  }
});

test("screen spans are clipped to the circle, and culled under a quarter pixel of outer arc", () => {
  const m = G.angleMap(0, PI); // the focus is the right half
  const span = new Float64Array(2);
  const cases = [
    // [a0, a1, expected screen span]
    [0, PI / 2, [-PI / 2, PI / 2]],
    [-1, PI / 2, [-PI / 2, PI / 2]], // starts before the focus
    [PI / 2, 4, [PI / 2, (3 * PI) / 2]], // ends after it
    [4, 5, null], // outside: empty
  ];
  for (const [a0, a1, expected] of cases) {
    G.screenSpan(m, a0, a1, span);
    if (expected === null) {
      assert.equal(span[1] - span[0], 0);
      continue;
    }
    close(span[0], expected[0]);
    close(span[1], expected[1]);
  }
  assert.equal(G.visible(0.25 / 100, 100), true);
  assert.equal(G.visible(0.2499 / 100, 100), false);
  assert.equal(G.visible(0, 1000), false);
});

test("a transition moves each ring and angle in a straight line; rings above the focus collapse", () => {
  const rings = G.ringRadii(4, false);
  const top = G.ringsOfView(rings, 0, 2, 4);
  const down = G.ringsOfView(rings, 1, 3, 4);
  assert.deepEqual(Array.from(top.outer), [30, 52, 74, 96]);
  assert.deepEqual(Array.from(down.inner), [0, 15, 48, 81]);
  const mid = G.mixRings(top, down, 0.5, { inner: new Float64Array(4), outer: new Float64Array(4) });
  assert.deepEqual(Array.from(mid.inner), [5, 23.5, 51, 78.5]);
  for (let k = 1; k < 4; k++) assert.ok(mid.inner[k] >= mid.outer[k - 1], "rings never overlap mid-way");
  const a = G.angleMap(-PI / 2, (3 * PI) / 2);
  const b = G.angleMap(0, 1);
  const m = G.mixMaps(a, b, 0.5);
  close(m.k, (a.k + b.k) / 2);
  close(G.mixMaps(a, b, 1).b, b.b);
  assert.equal(G.fitScale(rings, 2, 260), 10);
});

test("the ring under a radius", () => {
  const inner = Float64Array.from([0, 0, 50, 101]);
  const outer = Float64Array.from([0, 40, 100, 150]);
  const cases = [
    [-1, 0], // the collapsed rings hold nothing; depth 1 starts at 0
    [1, 39.9],
    [-1, 45], // the gap between rings
    [2, 50],
    [2, 99.99],
    [-1, 100.5],
    [3, 149],
    [-1, 150],
    [-1, 1000],
  ];
  for (const [depth, r] of cases) {
    const expected = r === 0 ? 1 : depth;
    assert.equal(G.depthAtRadius(inner, outer, r), expected, `radius ${r}`);
  }
});

test("labels: full size, then smaller to the floor, then an ellipsis, then nothing", () => {
  const measure = (text) => Array.from(text).length * 0.5; // every character half the font size wide
  const cases = [
    // [name, room px, max font, expected text, expected size]
    ["Premier League", 140, 16, "Premier League", 16], // 14 chars at 16 px: 112 px
    ["Premier League", 70, 16, "Premier League", 10], // shrinks to fit
    ["Premier League", 56, 16, "Premier League", 8], // exactly at the floor
    ["Premier League", 40, 16, "Premier L\u2026", 8], // ten characters at 4 px
    ["Premier League", 36, 16, "Premier\u2026", 8], // no space before the ellipsis
    ["Premier League", 16, 16, "Pre\u2026", 8], // three characters and the ellipsis just fit
    ["Premier League", 15.9, 16, null, 0], // they do not
    ["ab", 7.9, 16, null, 0], // too short to shorten
    ["ab", 8, 16, "ab", 8],
    ["x", 100, 6, null, 0], // no room across for the floor
    ["", 100, 16, null, 0],
    // Cuts after whole characters as a reader sees them; here every code point is as wide as
    // a letter, so a cut by code points would fit one more.
    ["Cafe\u0301 Noir", 22, 16, "Caf\u2026", 8], // not "Cafe…", its accent dropped
    ["\u{1F44D}\u{1F3FD}".repeat(5), 32, 16, "\u{1F44D}\u{1F3FD}".repeat(3) + "\u2026", 8], // nor a thumb without its skin tone
    ["\u{1F1EB}\u{1F1F7}\u{1F1E9}\u{1F1EA}\u{1F1EE}\u{1F1F9}\u{1F1EA}\u{1F1F8}\u{1F1EB}\u{1F1EE}", 32, 16,
      "\u{1F1EB}\u{1F1F7}\u{1F1E9}\u{1F1EA}\u{1F1EE}\u{1F1F9}\u2026", 8], // nor half a flag
    ["e\u0301e\u0301e\u0301e\u0301e\u0301", 20, 16, null, 0], // two characters (four code points) are too few
  ];
  for (const [name, room, maxFont, text, size] of cases) {
    const fit = G.fitLabel(name, room, maxFont, 8, measure);
    if (text === null) assert.equal(fit, null, `${name} in ${room}`);
    else assert.deepEqual(fit, { text, size }, `${name} in ${room}`);
  }
});

test("the centre: name and total sized to the disc, the total whole or not at all", () => {
  const measure = (text) => Array.from(text).length * 0.5;
  const roomy = G.fitCentre("home", "1,234", 100, 8, 22, measure);
  assert.deepEqual(roomy.name, { text: "home", size: 22, y: -13.2 }); // 0.3 of the radius, capped at 22
  assert.equal(roomy.total.size, 0.8 * 22);
  const tight = G.fitCentre("a rather long folder name", "3,525,179,000", 25, 8, 22, measure);
  assert.equal(tight.name.size, 8);
  assert.ok(tight.name.text.endsWith("\u2026"));
  assert.equal(tight.total, null, "a number is never cut");
  assert.deepEqual(G.fitCentre("", "", 50, 8, 22, measure), { name: null, total: null });
});

test("label orientation: along the arc when wider than deep, radial text upright", () => {
  assert.equal(G.labelAlongArc(1, 100, 150), true); // 125 px of arc, 50 deep
  assert.equal(G.labelAlongArc(0.3, 100, 150), false);
  close(G.radialRotation(0.2), 0.2); // right half: reads outward
  close(G.radialRotation(PI), 2 * PI); // left half: turned round to read inward, upright
  assert.equal(G.arcReversed(PI / 2), true); // bottom: runs against the clock
  assert.equal(G.arcReversed(-PI / 2), false);
});

test("label colour: dark on light fills, white on dark ones", () => {
  const cases = [
    [[255, 255, 255], "#1f1f1f"],
    [[0xe0, 0xe0, 0xe0], "#1f1f1f"], // the root's grey
    [[0, 0, 0], "#ffffff"],
    [[0x1f, 0x3a, 0x93], "#ffffff"], // a deep blue
    [[0x00, 0x96, 0xd6], "#1f1f1f"], // a mid blue still reads dark
  ];
  for (const [[r, g, b], text] of cases) assert.equal(G.textColourOn(r, g, b), text, `${r},${g},${b}`);
});

test("label text reads at 4.5:1 or more on every fill, on light pages and on dark ones", async () => {
  const { treeOf } = await import("../../../engine/explorer/src/input.js");
  const { contrast, darkFill } = await import("../../../engine/explorer/src/colours.js");
  const rgb = (hex) => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
  // Fourteen branches nine levels deep: every hue and lightness of the palette.
  const branch = (depth, k) =>
    depth === 0 ? { name: "l" + k, size: 1 + k } : { name: "n" + depth + k, children: [0, 1, 2].map((j) => branch(depth - 1, j)) };
  const root = { name: "r", children: Array.from({ length: 14 }, (_, k) => branch(8, k)) };
  for (const colorBy of ["branch", "depth"]) {
    for (const hex of treeOf(root, { colorBy }).palette) {
      for (const [theme, fill] of [["light", rgb(hex)], ["dark", darkFill(rgb(hex))]]) {
        const ratio = contrast(rgb(G.textColourOn(...fill)), fill);
        assert.ok(ratio >= 4.5, `${colorBy} ${theme}: ${hex} as ${fill} reads at ${ratio.toFixed(2)}`);
      }
    }
  }
  assert.ok(contrast([0xec, 0xec, 0xec], [0x1b, 0x1b, 0x1d]) >= 4.5, "the dark page's text");
});

test("weights for people", () => {
  const cases = [
    [3525179000, "3,525,179,000"],
    [0.1 + 0.2, "0.3"],
    [1234.5, "1,234.5"],
    [0, "0"],
    [NaN, "NaN"],
  ];
  for (const [w, text] of cases) assert.equal(G.formatNumber(w), text);
  const bytes = [
    [0, "0 B"],
    [1023, "1023 B"],
    [1536, "1.5 KiB"],
    [1048064, "1.0 MiB"], // 1023.5 KiB carries into the next unit
    [3525179000, "3.3 GiB"],
    [150 * 1024 * 1024, "150 MiB"],
  ];
  for (const [b, text] of bytes) assert.equal(G.formatBytes(b), text);
  const decimal = [
    [512, "512 B"],
    [999700, "1.0 MB"], // 999.7 kB carries into the next unit
    [5531743000, "5.5 GB"],
  ];
  for (const [b, text] of decimal) assert.equal(G.formatBytes(b, true), text);
  assert.equal(G.formatShare(1, 3), "33.3%");
  assert.equal(G.formatShare(1, 100000), "<0.1%");
  assert.equal(G.formatShare(99999, 100000), "99.9%");
});
