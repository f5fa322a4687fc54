// The explorer's arithmetic, free of the page: ring radii as the layout computes them, the
// zoom's mapping of angles and rings, the hit test's search, the label policy and the number
// formats. Node's test runner loads it as it is.
import { ROOT_INNER, ROOT_THICKNESS, RING_GAP, MIN_ARC_PX, ELLIPSIS, MIN_SHOWN_CHARS, CENTRE_FILL, CENTRE_FONT_SHARE, DARK_TEXT, LIGHT_TEXT, DARK_TEXT_LUMINANCE } from "./constants.js";

const PI = Math.PI;
export const TWO_PI = 2 * Math.PI;
export const START = -PI / 2; // the layout starts at the top and turns clockwise on screen
// Characters as a reader sees them (extended grapheme clusters): a cut never strands an
// accent or splits an emoji sequence or a flag.
const GRAPHEMES = new Intl.Segmenter(undefined, { granularity: "grapheme" });

export function graphemes(text) {
  return Array.from(GRAPHEMES.segment(text), (s) => s.segment);
}

function areaOf(radius) {
  return PI * radius * radius;
}

// Inner and outer radius of every ring 0..levels-1 in layout units, as the layout lays them:
// equal area (the default) or equal thickness.
export function ringRadii(levels, equalArea) {
  const inner = new Float64Array(levels);
  const outer = new Float64Array(levels);
  let start = ROOT_INNER;
  let thickness = ROOT_THICKNESS;
  for (let i = 0; i < levels; i++) {
    inner[i] = start;
    outer[i] = start + thickness;
    const next = start + thickness + RING_GAP;
    if (equalArea) {
      const area = areaOf(start + thickness) - areaOf(start);
      thickness = Math.sqrt((area + areaOf(next)) / PI) - next;
    } else {
      thickness = ROOT_THICKNESS;
    }
    start = next;
  }
  return { inner, outer };
}

// The affine map from layout angles to screen angles that spreads [from, to] round the whole
// circle: screen = k * layout + b.
export function angleMap(from, to) {
  const k = TWO_PI / (to - from);
  return { k, b: START - k * from };
}

function mix(a, b, t) {
  return a + (b - a) * t;
}

// The view at a point of a transition between two views; t in [0, 1]. Angles and radii move
// in a straight line between where each sector was and where it goes.
export function mixMaps(a, b, t) {
  return { k: mix(a.k, b.k, t), b: mix(a.b, b.b, t) };
}

// A view: the focus at depth `depth` sits in ring 0, scaled by `scale` pixels per layout unit.
// Radii per depth 0..levels-1 in pixels; depths above the focus collapse to the centre.
export function ringsOfView(rings, depth, scale, levels, into) {
  const inner = into ? into.inner : new Float64Array(levels);
  const outer = into ? into.outer : new Float64Array(levels);
  for (let k = 0; k < levels; k++) {
    const j = k - depth;
    inner[k] = j >= 0 && j < rings.inner.length ? rings.inner[j] * scale : 0;
    outer[k] = j >= 0 && j < rings.outer.length ? rings.outer[j] * scale : 0;
  }
  return { inner, outer };
}

export function mixRings(a, b, t, into) {
  const n = a.inner.length;
  for (let k = 0; k < n; k++) {
    into.inner[k] = mix(a.inner[k], b.inner[k], t);
    into.outer[k] = mix(a.outer[k], b.outer[k], t);
  }
  return into;
}

// The scale that fits `relativeLevels` rings below and including the focus into `radiusPx`.
export function fitScale(rings, relativeLevels, radiusPx) {
  const last = Math.max(0, Math.min(relativeLevels, rings.outer.length) - 1);
  return radiusPx / rings.outer[last];
}

// How many of `relativeLevels` rings to fit into `radiusPx` so that the outermost is at least
// `minPx` thick (at least one): a very deep subtree shows its first levels, not a blur.
export function legibleLevels(rings, relativeLevels, radiusPx, minPx) {
  const thickEnough = (m) => ((rings.outer[m - 1] - rings.inner[m - 1]) * radiusPx) / rings.outer[m - 1] >= minPx;
  let lo = 1;
  let hi = Math.max(1, Math.min(relativeLevels, rings.outer.length));
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (thickEnough(mid)) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

// A sector's screen angles under a map, clipped to the circle.
export function screenSpan(map, a0, a1, out) {
  let s0 = map.k * a0 + map.b;
  let s1 = map.k * a1 + map.b;
  if (s0 < START) s0 = START;
  if (s1 > START + TWO_PI) s1 = START + TWO_PI;
  out[0] = s0;
  out[1] = s1 > s0 ? s1 : s0;
  return out;
}

// Whether a sector of this screen span and outer radius is drawn.
export function visible(span, outerPx) {
  return span * outerPx >= MIN_ARC_PX;
}

// The ring (depth) whose radii hold r, or -1; radii non-decreasing with depth.
export function depthAtRadius(inner, outer, r) {
  let lo = 0;
  let hi = outer.length - 1;
  if (hi < 0 || r >= outer[hi]) return -1;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (outer[mid] <= r) lo = mid + 1;
    else hi = mid;
  }
  return inner[lo] <= r && r < outer[lo] && outer[lo] > inner[lo] ? lo : -1;
}

// A screen angle (atan2 convention) as a layout angle under the map, or NaN outside the circle.
export function layoutAngle(map, screen) {
  let s = screen;
  while (s < START) s += TWO_PI;
  while (s >= START + TWO_PI) s -= TWO_PI;
  return (s - map.b) / map.k;
}

// Label orientation: along the arc when the sector is wider (at mid radius) than deep.
export function labelAlongArc(span, innerPx, outerPx) {
  return span * (innerPx + outerPx) / 2 >= outerPx - innerPx;
}

// The label policy in output pixels. measure(text) is the text's width at a font size of 1.
// Returns { text, size } or null: the name at maxFont if it fits, else smaller down to
// minFont, else shortened with an ellipsis at minFont after whole characters (graphemes);
// null when fewer than three characters and the ellipsis fit (or less than minFont fits across).
export function fitLabel(name, lengthPx, maxFont, minFont, measure) {
  if (!name || !(maxFont >= minFont) || !(lengthPx > 0)) return null;
  const width = measure(name);
  if (!(width > 0)) return null;
  const fitting = lengthPx / width;
  if (fitting >= minFont) return { text: name, size: Math.min(maxFont, fitting) };
  const chars = graphemes(name);
  let lo = 0;
  let hi = chars.length - 1; // the whole name does not fit
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (measure(chars.slice(0, mid).join("") + ELLIPSIS) * minFont <= lengthPx) lo = mid;
    else hi = mid - 1;
  }
  while (lo > 0 && chars[lo - 1] === " ") lo--; // no space before the ellipsis
  if (lo < MIN_SHOWN_CHARS) return null;
  return { text: chars.slice(0, lo).join("") + ELLIPSIS, size: minFont };
}

// The focus's name and total in the centre, on the disc of radius `radius` px its ring
// encloses: both lines start at CENTRE_FONT_SHARE of the radius (at most maxFont) and shrink by
// 4 % until each fits the disc's width (times CENTRE_FILL) at its farther edge; the name is then
// fitted like any label, the total (at 0.8 of the name's size) shown whole or not at all.
// Offsets `y` are from the centre to each line's middle.
export function fitCentre(name, total, radius, minFont, maxFont, measure) {
  const lines = { name: null, total: null };
  if (!(radius > 0) || (!name && !total)) return lines;
  const widthAt = (y) => (y >= radius ? 0 : 2 * Math.sqrt(radius * radius - y * y) * CENTRE_FILL);
  const both = Boolean(name) && Boolean(total);
  const nameEdge = both ? 1.1 : 0.5;
  const totalEdge = both ? 0.95 : 0.4;
  const nameWidth = name ? measure(name) : 0;
  const totalWidth = total ? measure(total) : 0;
  const fits = (f) => {
    const tf = Math.max(minFont, 0.8 * f);
    return nameWidth * f <= widthAt(nameEdge * f) && totalWidth * tf <= widthAt(totalEdge * f);
  };
  let font = Math.min(maxFont, CENTRE_FONT_SHARE * radius);
  while (font >= minFont && !fits(font)) font *= 0.96;
  font = Math.max(font, minFont);
  if (name) {
    const fit = fitLabel(name, widthAt(nameEdge * font), font, minFont, measure);
    if (fit) lines.name = { ...fit, y: both ? -0.6 * font : 0 };
  }
  if (total) {
    const tf = both ? Math.max(minFont, 0.8 * font) : font;
    if (totalWidth * tf <= widthAt(totalEdge * font)) lines.total = { text: total, size: tf, y: both ? 0.55 * font : 0 };
  }
  return lines;
}

// Upright text: the rotation (radians) of a radial label on the bisector `angle`, reading
// outward on the right half and inward on the left, and whether an arc label on the lower
// half runs against the clock.
export function radialRotation(angle) {
  const c = Math.cos(angle);
  return c >= 0 ? angle : angle + PI;
}

export function arcReversed(angle) {
  return Math.sin(angle) > 0;
}

// The text colour that reads on a fill (sRGB bytes), as the pictures choose it: white where
// it contrasts more than the dark text does.
export function textColourOn(r, g, b) {
  const linear = (c) => {
    const v = c / 255;
    return v <= 0.04045 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4);
  };
  const y = 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
  return 1.05 / (y + 0.05) > (y + 0.05) / (DARK_TEXT_LUMINANCE + 0.05) ? LIGHT_TEXT : DARK_TEXT;
}

// Weights for people: grouped digits, no float noise.
const GROUPED = new Intl.NumberFormat("en-US", { maximumSignificantDigits: 12 });
const WHOLE = new Intl.NumberFormat("en-US", { maximumFractionDigits: 0 });

export function formatNumber(w) {
  if (!Number.isFinite(w)) return String(w);
  if (Number.isInteger(w) && Math.abs(w) < 1e21) return WHOLE.format(w);
  return GROUPED.format(w);
}

const BYTE_UNITS = ["B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"];
const DECIMAL_BYTE_UNITS = ["B", "kB", "MB", "GB", "TB", "PB", "EB"];

// Bytes as the command's other outputs write them: about three significant digits, in powers
// of 1024 or, decimal, of 1000.
export function formatBytes(bytes, decimal = false) {
  if (!Number.isFinite(bytes)) return String(bytes);
  const step = decimal ? 1000 : 1024;
  let unit = 0;
  let v = bytes;
  while (Math.abs(v) >= step && unit < 6) {
    v /= step;
    unit++;
  }
  if (unit > 0 && unit < 6 && Math.abs(v) >= step - 0.5) {
    v /= step;
    unit++;
  }
  const digits = unit === 0 || Math.abs(v) >= 100 ? 0 : 1;
  return v.toFixed(digits) + " " + (decimal ? DECIMAL_BYTE_UNITS : BYTE_UNITS)[unit];
}

export function formatShare(part, whole) {
  if (!(whole > 0)) return "";
  const p = (100 * part) / whole;
  if (p >= 99.95 && part < whole) return "99.9%";
  if (p > 0 && p < 0.1) return "<0.1%";
  return p.toFixed(1) + "%";
}
