// The fills of the sectors as the command chooses them (SectorColours, SectorPalette), for a
// tree made in the page: "branch" gives every first-level branch its hue, lighter and softer
// with each level outward; "depth" every ring its own; any other name is a field of the data,
// numbers on a scale from the smallest to the largest, text in the colours of its most
// frequent values. Colours are picked in CIE LCh, so that equal steps look equal whatever the hue.
import {
  ROOT_FROM,
  FIRST_HUE,
  PALETTE_LEVELS,
  LEVEL_LIGHTNESS,
  LEVEL_CHROMA,
  YELLOW_LIFT,
  MAX_HUE_SPREAD,
  HUE_SPREAD_SHARE,
  GOLDEN_ANGLE,
  ROOT_FILL_LCH,
  NO_VALUE_FILL_LCH,
  OTHER_VALUES_FILL_LCH,
  SCALE_STEPS,
  LEGEND_STOPS,
  MAX_CATEGORIES,
} from "./constants.js";
import { formatNumber } from "./geometry.js";

function labInverse(t) {
  const d = 6 / 29;
  return t > d ? t * t * t : 3 * d * d * (t - 4 / 29);
}

function gammaEncode(c) {
  c = Math.min(1, Math.max(0, c));
  return c <= 0.0031308 ? 12.92 * c : 1.055 * Math.pow(c, 1 / 2.4) - 0.055;
}

function normalisedHue(h) {
  h = h % 360;
  return h < 0 ? h + 360 : h;
}

// CIE L*, C*, h (degrees) to sRGB bytes, clipped to the gamut; D65 white.
export function fromLch(lightness, chroma, hueDegrees) {
  const h = (hueDegrees * Math.PI) / 180;
  const a = chroma * Math.cos(h);
  const b = chroma * Math.sin(h);
  const fy = (lightness + 16) / 116;
  const x = 0.95047 * labInverse(fy + a / 500);
  const y = labInverse(fy);
  const z = 1.08883 * labInverse(fy - b / 200);
  const linear = [
    3.2404542 * x - 1.5371385 * y - 0.4985314 * z,
    -0.969266 * x + 1.8760108 * y + 0.041556 * z,
    0.0556434 * x - 0.2040259 * y + 1.0572252 * z,
  ];
  return linear.map((c) => Math.round(gammaEncode(c) * 255));
}

let levelTable = null; // PALETTE_LEVELS × 360 one-degree hues, as [r, g, b]

function levelFill(depth, hueDegrees) {
  if (!levelTable) {
    levelTable = [];
    const [lightFirst, lightStep, lightMost] = LEVEL_LIGHTNESS;
    const [chromaFirst, chromaStep, chromaLeast] = LEVEL_CHROMA;
    for (let level = 0; level < PALETTE_LEVELS; level++) {
      const lightness = Math.min(lightFirst + lightStep * level, lightMost);
      const chroma = Math.max(chromaFirst + chromaStep * level, chromaLeast);
      for (let hue = 0; hue < 360; hue++) {
        // Yellows and olives look muddy at the lightness that suits blues and reds: lift them.
        const off = (hue - YELLOW_LIFT.hue) / YELLOW_LIFT.width;
        const lift = Math.exp(-off * off);
        levelTable.push(fromLch(Math.min(lightness + YELLOW_LIFT.lightness * lift, YELLOW_LIFT.most), chroma + YELLOW_LIFT.chroma * lift, hue));
      }
    }
  }
  const level = Math.min(depth < 1 ? 0 : depth - 1, PALETTE_LEVELS - 1);
  let hue = Math.round(normalisedHue(hueDegrees));
  if (!(hue >= 0 && hue < 360)) hue = 0; // also NaN
  return levelTable[level * 360 + hue];
}

function branchHue(index, count) {
  if (count === 0) return FIRST_HUE;
  return normalisedHue(FIRST_HUE + (360 * index) / count);
}

function hueSpread(count) {
  return count === 0 ? 0 : Math.min(MAX_HUE_SPREAD, (HUE_SPREAD_SHARE * 360) / count);
}

function scaleColour(t) {
  t = Math.min(1, Math.max(0, t));
  return fromLch(94 - 62 * t, 38 + 10 * Math.sin(t * 3.14159), 100 + 170 * t);
}

function categoryColour(k) {
  return fromLch(k % 2 === 0 ? 62 : 78, k % 2 === 0 ? 52 : 42, 30 + 30 * k);
}

export function hexOf([r, g, b]) {
  return "#" + ((1 << 24) | (r << 16) | (g << 8) | b).toString(16).slice(1);
}

// Shares of the circle as the command's colour rule reads them: 0 at the top, 1 all round.
function share(angle) {
  return (angle - ROOT_FROM) / (2 * Math.PI);
}

function byBranch(tree, fill) {
  let branches = 0;
  for (let c = 1; c < tree.end[0]; c = tree.end[c]) branches++;
  const spread = hueSpread(branches);
  let branch = -1;
  let first = 0; // the first-level node above the current one
  for (let i = 1; i < tree.n; i++) {
    if (tree.parent[i] === 0) {
      branch++;
      first = i;
    }
    const start = share(tree.a0[first]);
    const width = share(tree.a1[first]) - start;
    const mid = (share(tree.a0[i]) + share(tree.a1[i])) / 2;
    const place = width > 0 ? (mid - start) / width - 0.5 : 0;
    fill(i, levelFill(tree.depth[i], branchHue(branch, branches) + 2 * spread * place));
  }
}

function byDepth(tree, fill) {
  for (let i = 1; i < tree.n; i++) fill(i, levelFill(1, branchHue(0, 1) + GOLDEN_ANGLE * (tree.depth[i] - 1)));
}

function byNumber(tree, values, fill) {
  let low = Infinity;
  let high = -Infinity;
  for (let i = 1; i < tree.n; i++) {
    const v = values[i];
    if (!Number.isFinite(v)) continue;
    if (v < low) low = v;
    if (v > high) high = v;
  }
  const noValue = fromLch(...NO_VALUE_FILL_LCH);
  if (low > high) {
    for (let i = 1; i < tree.n; i++) fill(i, noValue);
    return [];
  }
  const steps = [];
  for (let i = 0; i < SCALE_STEPS; i++) steps.push(scaleColour(i / (SCALE_STEPS - 1)));
  const span = high - low;
  for (let i = 1; i < tree.n; i++) {
    const v = values[i];
    if (!Number.isFinite(v)) {
      fill(i, noValue);
      continue;
    }
    const t = span > 0 ? (v - low) / span : 0.5;
    fill(i, steps[Math.round(Math.min(1, Math.max(0, t)) * (SCALE_STEPS - 1))]);
  }
  const entries = [];
  for (let i = 0; i < LEGEND_STOPS; i++) {
    const t = span > 0 ? i / (LEGEND_STOPS - 1) : 0.5;
    entries.push([hexOf(scaleColour(t)), i === 0 ? formatNumber(low) : i + 1 === LEGEND_STOPS ? formatNumber(high) : ""]);
  }
  return entries;
}

function byText(tree, values, fill) {
  // Values by first appearance, with their counts; ties in frequency keep that order.
  const slot = new Map();
  const counts = [];
  const valueOf = new Int32Array(tree.n).fill(-1);
  for (let i = 1; i < tree.n; i++) {
    const v = values[i];
    if (v === "") continue;
    let k = slot.get(v);
    if (k === undefined) {
      k = counts.length;
      slot.set(v, k);
      counts.push([v, 0]);
    }
    counts[k][1]++;
    valueOf[i] = k;
  }
  const byFrequency = counts.map((_, k) => k).sort((a, b) => counts[b][1] - counts[a][1] || a - b);
  const other = fromLch(...OTHER_VALUES_FILL_LCH);
  const colourOf = counts.map(() => other);
  const shown = Math.min(MAX_CATEGORIES, counts.length);
  const entries = [];
  for (let rank = 0; rank < shown; rank++) {
    colourOf[byFrequency[rank]] = categoryColour(rank);
    entries.push([hexOf(categoryColour(rank)), counts[byFrequency[rank]][0]]);
  }
  if (counts.length > shown) {
    const rest = counts.length - shown;
    entries.push([hexOf(other), formatNumber(rest) + (rest === 1 ? " other value" : " other values")]);
  }
  const noValue = fromLch(...NO_VALUE_FILL_LCH);
  for (let i = 1; i < tree.n; i++) fill(i, valueOf[i] < 0 ? noValue : colourOf[valueOf[i]]);
  return entries;
}

// The tree's colours: { color: an index per node into palette, palette: "#rrggbb" texts,
// legend: null or { title, kind: "scale" | "categories", entries: [[colour, text], ...] } }.
// field(name) gives a field's value per node (numbers, or text with "" for none), or null when
// the data has no field of that name.
export function colourTree(tree, colorBy, field) {
  const palette = [];
  const seen = new Map();
  const color = new Uint16Array(tree.n);
  const fill = (i, rgb) => {
    const key = (rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
    let k = seen.get(key);
    if (k === undefined) {
      k = palette.length;
      seen.set(key, k);
      palette.push(hexOf(rgb));
    }
    color[i] = k;
  };
  let legend = null;
  if (tree.n === 0) return { color, palette, legend };
  if (!colorBy || colorBy === "branch") {
    byBranch(tree, fill);
  } else if (colorBy === "depth") {
    byDepth(tree, fill);
  } else {
    const values = field(colorBy);
    if (!values) throw new Error("color-by " + colorBy + ": the data has no field of that name");
    if (values.numbers) legend = { title: colorBy, kind: "scale", entries: byNumber(tree, values.numbers, fill) };
    else legend = { title: colorBy, kind: "categories", entries: byText(tree, values.texts, fill) };
  }
  fill(0, fromLch(...ROOT_FILL_LCH));
  if (legend && legend.entries.length === 0) legend = null;
  return { color, palette, legend };
}

// Relative luminance of an sRGB colour [r, g, b] (0-255), and the contrast of two colours.
export function luminance([r, g, b]) {
  const linear = (c) => (c / 255 <= 0.04045 ? c / 255 / 12.92 : Math.pow((c / 255 + 0.055) / 1.055, 2.4));
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

export function contrast(a, b) {
  const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p);
  return (x + 0.05) / (y + 0.05);
}

// Dark fills are no lighter than this, so that white text on them reads at 4.5:1 or more.
const DARK_FILL_LUMINANCE = 0.17;

// A fill for dark pages: the colour darkened, its hue kept, until white text reads on it.
export function darkFill(rgb) {
  const y = luminance(rgb);
  if (y <= DARK_FILL_LUMINANCE) return rgb;
  const linear = (c) => (c / 255 <= 0.04045 ? c / 255 / 12.92 : Math.pow((c / 255 + 0.055) / 1.055, 2.4));
  const gamma = (v) => Math.round(255 * (v <= 0.0031308 ? 12.92 * v : 1.055 * Math.pow(v, 1 / 2.4) - 0.055));
  return rgb.map((c) => Math.min(255, gamma((linear(c) * DARK_FILL_LUMINANCE) / y)));
}
