// The explorer's picture: draws a tree on a canvas and zooms through it. Knows no page: the
// element (element.js) and createExplorer (index.js) give it a canvas and take its news.
//
// At rest every sector is a vector path; in motion the rings are painted pixel by pixel from
// a table of rings and angles, so that a frame costs the same whatever the number of sectors.
import { ARC_FILL, ARC_FONT_SHARE, MAX_ARC_ROOM, RADIAL_FILL, RADIAL_FONT_SHARE, MAX_FONT_SHARE, SEPARATOR_SHARE, SEPARATED_MIN_WIDTHS, FONT_FAMILY, DEFAULT_MIN_FONT, BACKGROUND, DARK_TEXT } from "./constants.js";
import { TWO_PI, START, ringRadii, angleMap, mixMaps, ringsOfView, mixRings, fitScale, legibleLevels, screenSpan, visible, depthAtRadius, layoutAngle, labelAlongArc, fitLabel, fitCentre, radialRotation, arcReversed, graphemes, textColourOn, formatNumber, formatBytes } from "./geometry.js";
import { nodeOfPath } from "./data.js";
import { darkFill } from "./colours.js";

const TRANSITION_MS = 450;
const MARGIN_PX = 6;
const MOVING_FONT_PX = 12;
const DIM_ALPHA = 0.22;
const MIN_RING_PX = 4; // deeper levels wait beyond the edge until a zoom brings them in
// The first ring outside the centre is at least this many minimum fonts thick, so that small
// windows show fewer levels, with their labels, rather than many without.
const LABEL_RING_FONTS = 3;

// The looks of a theme: the background, the text on it (the centre's) and the label colour
// where no fill is behind it.
export const THEMES = {
  light: { background: BACKGROUND, text: DARK_TEXT, dark: false }, // the pictures'
  dark: { background: "#1b1b1d", text: "#ececec", dark: true },
};

// canvas: where to draw; tree: from data.js or input.js (with color and palette); settings:
// { minFont, levels (rings shown at once at most, 0 for as many as fit), theme }; hooks:
// onFocus(node, previous), onHover(node or -1, clientX, clientY), onFirstDraw(). Returns the
// view's controls (below).
export function createView(canvas, tree, settings, hooks = {}) {
  let minFont = settings.minFont || tree.minFont || DEFAULT_MIN_FONT;
  let levelCap = settings.levels || 0;
  let theme = THEMES[settings.theme] || THEMES.light;
  const levels = tree.maxDepth + 1;
  const layoutRings = ringRadii(levels, tree.equalArea !== false);
  const palette = tree.palette;
  const ctx = canvas.getContext("2d", { alpha: false });

  let cssWidth = 0;
  let cssHeight = 0;
  let dpr = 1;
  let px = 1; // device pixels per CSS pixel of the frame being drawn: dpr, or fewer in motion

  // The view: the focused node, the angle map and the ring radii in pixels for every depth.
  let focusNode = 0;
  let walkRoot = 0; // every node drawn lies below it
  let map = { k: 1, b: 0 };
  let rings = { inner: new Float64Array(levels), outer: new Float64Array(levels) };
  let transition = null;
  let pending = []; // resolvers of focus() promises, settled when the movement stops
  let matches = null; // per node: 1 matches the search, 2 holds a match below, 0 neither
  let drawQueued = false;
  let drawn = false;
  let hovered = -1;
  let selected = -1; // the keyboard's and the list's node, outlined; the focus when -1
  let armed = -1; // the node a first tap picked: a second tap zooms

  function radiusPx() {
    return Math.max(1, Math.min(cssWidth, cssHeight) / 2 - MARGIN_PX);
  }

  // The view of a node: its rings fill the canvas, down to the deepest level that has anything
  // to draw at that scale (as the pictures are sized to what they draw), and no level thinner
  // than MIN_RING_PX.
  function viewOf(node) {
    const radius = radiusPx();
    const map = angleMap(tree.a0[node], tree.a1[node]);
    const below = levelCap > 0 ? Math.min(levelCap, tree.maxBelow[node] + 1) : tree.maxBelow[node] + 1;
    let shown = legibleLevels(layoutRings, below, radius, MIN_RING_PX);
    if (levelCap === 0) shown = Math.min(shown, roomyLevels(shown, radius));
    let scale = fitScale(layoutRings, shown, radius);
    for (let pass = 0; pass < 3; pass++) {
      const reached = deepestDrawn(node, map, scale) + 1;
      if (reached >= shown) break;
      shown = reached;
      scale = fitScale(layoutRings, shown, radius);
    }
    return { node, map, rings: ringsOfView(layoutRings, tree.depth[node], scale, levels) };
  }

  // How many levels leave the first ring outside the centre room for labels (at least two:
  // the centre and one ring).
  function roomyLevels(most, radius) {
    const first = layoutRings.outer.length > 1 ? layoutRings.outer[1] - layoutRings.inner[1] : 0;
    let m = most;
    while (m > 2 && (first * radius) / layoutRings.outer[m - 1] < LABEL_RING_FONTS * minFont) m--;
    return m;
  }

  // The deepest level below node (relative to it) with a sector big enough to draw.
  function deepestDrawn(node, map, scale) {
    const top = tree.depth[node];
    const outer = layoutRings.outer;
    let deepest = 0;
    for (let i = node; i < tree.end[node]; ) {
      const j = tree.depth[i] - top;
      screenSpan(map, tree.a0[i], tree.a1[i], span);
      const width = span[1] - span[0];
      if (j >= outer.length || !(width > 0) || !visible(width, outer[j] * scale)) {
        i = tree.end[i];
        continue;
      }
      if (j > deepest) deepest = j;
      i++;
    }
    return deepest;
  }

  function commonAncestor(a, b) {
    while (a !== b) {
      if (tree.depth[a] >= tree.depth[b]) a = tree.parent[a];
      else b = tree.parent[b];
    }
    return a;
  }

  // ---- drawing -------------------------------------------------------------------------------

  // Widths of whole strings at a font size of 1, as the canvas shapes them (kerning, joining,
  // ligatures, the fallback fonts): a sum of character widths misjudges every script that joins.
  const widths = new Map();
  function measure(text) {
    let w = widths.get(text);
    if (w === undefined) {
      const font = ctx.font;
      ctx.font = "100px " + FONT_FAMILY;
      w = ctx.measureText(text).width / 100;
      ctx.font = font;
      widths.set(text, w);
    }
    return w;
  }

  // ---- the sectors of a view ------------------------------------------------------------------

  // The drawn sectors of the current view, gathered by one walk: node, screen angles after
  // the separators, radii in CSS pixels. Grown as needed, reused between frames.
  let capacity = 1024;
  let count = 0;
  let sNode = new Int32Array(capacity);
  let sFrom = new Float64Array(capacity);
  let sTo = new Float64Array(capacity);
  let sFull = new Uint8Array(capacity);
  const span = new Float64Array(2);

  function grow() {
    capacity *= 2;
    const copy = (old, Type) => {
      const next = new Type(capacity);
      next.set(old);
      return next;
    };
    sNode = copy(sNode, Int32Array);
    sFrom = copy(sFrom, Float64Array);
    sTo = copy(sTo, Float64Array);
    sFull = copy(sFull, Uint8Array);
  }

  // Walks the subtree that can be seen, in pre-order, skipping whatever is too small to draw
  // (with everything below it) or outside the focus.
  function gather() {
    const inner = rings.inner;
    const outer = rings.outer;
    const stop = tree.end[walkRoot];
    const reach = Math.hypot(cssWidth, cssHeight) / 2; // beyond it nothing can be seen
    const separator = Math.min(cssWidth, cssHeight) * SEPARATOR_SHARE;
    count = 0;
    for (let i = walkRoot; i < stop; ) {
      const k = tree.depth[i];
      const ro = outer[k];
      const ri = inner[k];
      screenSpan(map, tree.a0[i], tree.a1[i], span);
      const width = span[1] - span[0];
      if (!(width > 0) || ri >= reach) {
        i = tree.end[i];
        continue;
      }
      if (!(ro > ri) || (transition && (aboveFocus(i, focusNode) || aboveFocus(i, transition.fromNode)))) {
        // Mid-transition, the rings above either focus shrink into the centre: drawn while they
        // can be seen, but never culled, since their subtrees reach out.
        if (ro > ri && visible(width, ro)) keep(i, span[0], span[1], ri, ro, width >= TWO_PI - 1e-9, separator);
        i++;
        continue;
      }
      if (!visible(width, ro)) {
        i = tree.end[i];
        continue;
      }
      keep(i, span[0], span[1], ri, ro, width >= TWO_PI - 1e-9, separator);
      i++;
    }
  }

  function aboveFocus(i, focus) {
    return i < focus && focus < tree.end[i];
  }

  function keep(i, a, b, ri, ro, full, separator) {
    if (count === capacity) grow();
    if (!full && Math.min((b - a) * ri, ro - ri) >= separator * SEPARATED_MIN_WIDTHS) {
      // Half the separator off each side, measured at the middle of the ring.
      const mid = (ri + ro) / 2;
      a += separator / 2 / mid;
      b -= separator / 2 / mid;
    }
    sNode[count] = i;
    sFrom[count] = a;
    sTo[count] = b;
    sFull[count] = full ? 1 : 0;
    count++;
  }

  function dimmed(i) {
    return matches !== null && matches[i] === 0;
  }

  // ---- painting at rest: vector paths ------------------------------------------------------------

  // One fill per sector, in colour order: a single path with thousands of subpaths rasterises
  // many times slower in Chromium's software canvas, and closePath() alone costs ~20 µs a call.
  function paintPaths() {
    if (!rgba) parseColors();
    const order = new Int32Array(count);
    const buckets = new Int32Array(palette.length * 2 + 1);
    const key = (j) => tree.color[sNode[j]] * 2 + (dimmed(sNode[j]) ? 1 : 0);
    for (let j = 0; j < count; j++) buckets[key(j) + 1]++;
    for (let c = 1; c < buckets.length; c++) buckets[c] += buckets[c - 1];
    for (let j = 0; j < count; j++) order[buckets[key(j)]++] = j;
    let style = -1;
    for (let o = 0; o < count; o++) {
      const j = order[o];
      const i = sNode[j];
      const c = key(j);
      if (c !== style) {
        style = c;
        ctx.fillStyle = fills[c >> 1];
        ctx.globalAlpha = c & 1 ? DIM_ALPHA : 1;
      }
      const k = tree.depth[i];
      const ri = rings.inner[k];
      const ro = rings.outer[k];
      const s0 = sFrom[j];
      const s1 = sTo[j];
      ctx.beginPath();
      if (sFull[j]) {
        ctx.arc(0, 0, ro, 0, TWO_PI);
        if (ri > 0) {
          ctx.moveTo(ri, 0);
          ctx.arc(0, 0, ri, TWO_PI, 0, true);
        }
      } else if ((s1 - s0) * ro < 3) {
        // A few pixels wide: four corners look the same as arcs and cost less.
        const c0 = Math.cos(s0);
        const n0 = Math.sin(s0);
        const c1 = Math.cos(s1);
        const n1 = Math.sin(s1);
        ctx.moveTo(c0 * ri, n0 * ri);
        ctx.lineTo(c0 * ro, n0 * ro);
        ctx.lineTo(c1 * ro, n1 * ro);
        ctx.lineTo(c1 * ri, n1 * ri);
      } else {
        ctx.arc(0, 0, ro, s0, s1, false);
        ctx.arc(0, 0, ri, s1, s0, true);
      }
      ctx.fill();
    }
    ctx.globalAlpha = 1;
  }

  // ---- painting in motion: a polar raster ----------------------------------------------------

  // During a transition every frame is drawn into pixels directly: each pixel's radius and angle
  // are known once per canvas size, so a frame is one lookup per pixel in a table of rings and
  // angle bins, whatever the number of sectors. Vector paths at rest give the crisp picture.
  const raster = { width: 0, height: 0, bins: 0, samples: 0, radius: null, angle: null, image: null, pixels: null };
  const RADIUS_STEPS = 4; // radius samples per device pixel
  let rowBuffer = new Uint32Array(0);
  let background = 0xffffffff; // the theme's, as a little-endian RGBA word
  let rgba = null; // per palette entry and dimming: the colour as a little-endian RGBA word
  let textOn = null; // per palette entry and dimming: the label colour that reads on it
  let fills = null; // per palette entry: the fill as CSS, the theme's

  // A CSS colour as [r, g, b], normalised by the canvas itself.
  function channels(text) {
    ctx.fillStyle = "#000000";
    ctx.fillStyle = text;
    const hex = ctx.fillStyle; // #rrggbb for opaque colours
    return [parseInt(hex.slice(1, 3), 16), parseInt(hex.slice(3, 5), 16), parseInt(hex.slice(5, 7), 16)];
  }

  function parseColors() {
    rgba = new Uint32Array(palette.length * 2);
    textOn = new Array(palette.length * 2);
    const word = ([r, g, b]) => (0xff000000 | (b << 16) | (g << 8) | r) >>> 0;
    const back = channels(theme.background);
    background = word(back);
    // Dimmed fills are the fill seen through the background, as globalAlpha paints them.
    const fade = (rgb) => rgb.map((v, k) => Math.round(back[k] + (v - back[k]) * DIM_ALPHA));
    fills = new Array(palette.length);
    palette.forEach((text, c) => {
      const rgb = theme.dark ? darkFill(channels(text)) : channels(text);
      fills[c] = "#" + rgb.map((v) => v.toString(16).padStart(2, "0")).join("");
      rgba[c * 2] = word(rgb);
      rgba[c * 2 + 1] = word(fade(rgb));
      textOn[c * 2] = textColourOn(...rgb);
      textOn[c * 2 + 1] = textColourOn(...fade(rgb));
    });
  }

  function prepareRaster(w, h) {
    if (raster.width === w && raster.height === h) return;
    const n = w * h;
    const cx = w / 2;
    const cy = h / 2;
    const samples = Math.ceil(Math.hypot(cx, cy) * RADIUS_STEPS) + 2;
    let bins = 1024;
    while (bins < TWO_PI * Math.hypot(cx, cy) * 2 && bins < 65536) bins *= 2;
    const radius = new Uint16Array(n);
    const angle = new Uint16Array(n);
    const perBin = bins / TWO_PI;
    for (let y = 0, p = 0; y < h; y++) {
      const dy = y + 0.5 - cy;
      for (let x = 0; x < w; x++, p++) {
        const dx = x + 0.5 - cx;
        radius[p] = Math.min(samples - 1, Math.round(Math.sqrt(dx * dx + dy * dy) * RADIUS_STEPS));
        let t = Math.atan2(dy, dx) - START;
        if (t < 0) t += TWO_PI;
        angle[p] = Math.min(bins - 1, Math.floor(t * perBin));
      }
    }
    raster.image = ctx.createImageData(w, h);
    raster.pixels = new Uint32Array(raster.image.data.buffer);
    Object.assign(raster, { width: w, height: h, bins, samples, radius, angle });
  }

  function paintRaster() {
    const w = canvas.width;
    const h = canvas.height;
    prepareRaster(w, h);
    if (!rgba) parseColors();
    const { bins, samples, radius, angle, pixels } = raster;
    // Which ring every radius sample falls in (rings grow outward, so one sweep).
    const sampleDepth = new Int32Array(samples).fill(-1);
    const hitDepth = new Uint8Array(levels);
    const inner = rings.inner;
    const outer = rings.outer;
    let k = 0;
    for (let s = 0; s < samples; s++) {
      const r = s / RADIUS_STEPS / px;
      while (k < levels && outer[k] <= r) k++;
      if (k >= levels) break;
      if (inner[k] <= r && outer[k] > inner[k]) {
        sampleDepth[s] = k;
        hitDepth[k] = 1;
      }
    }
    // A row of angle bins for every ring that holds a partial sector and some sample; full
    // circles only need their colour.
    const slot = new Int32Array(levels).fill(-1);
    const solid = new Uint32Array(levels).fill(background);
    let rows = 0;
    const perBin = bins / TWO_PI;
    for (let j = 0; j < count; j++) {
      const i = sNode[j];
      const d = tree.depth[i];
      if (!hitDepth[d]) continue;
      const color = rgba[tree.color[i] * 2 + (dimmed(i) ? 1 : 0)];
      if (sFull[j]) {
        solid[d] = color;
        continue;
      }
      if (slot[d] < 0) {
        slot[d] = rows++;
        if (rowBuffer.length < rows * bins) {
          const next = new Uint32Array(Math.max(rows * bins, rowBuffer.length * 2));
          next.set(rowBuffer);
          rowBuffer = next;
        }
        rowBuffer.fill(background, slot[d] * bins, (slot[d] + 1) * bins);
      }
      const base = slot[d] * bins;
      const b0 = Math.max(0, Math.round((sFrom[j] - START) * perBin));
      const b1 = Math.min(bins, Math.round((sTo[j] - START) * perBin));
      if (b1 > b0) rowBuffer.fill(color, base + b0, base + b1);
      else if (b0 < bins) rowBuffer[base + b0] = color;
    }
    // Per sample: where its ring's row starts, or -1 with the ring's single colour.
    const sampleBase = new Int32Array(samples).fill(-1);
    const sampleColor = new Uint32Array(samples).fill(background);
    for (let s = 0; s < samples; s++) {
      const d = sampleDepth[s];
      if (d < 0) continue;
      if (slot[d] >= 0) sampleBase[s] = slot[d] * bins;
      else sampleColor[s] = solid[d];
    }
    const table = rowBuffer;
    const n = w * h;
    for (let p = 0; p < n; p++) {
      const q = radius[p];
      const base = sampleBase[q];
      pixels[p] = base >= 0 ? table[base + angle[p]] : sampleColor[q];
    }
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.putImageData(raster.image, 0, 0);
  }

  // In motion a HiDPI screen gets a canvas of one pixel per CSS pixel, which the browser scales
  // up: a quarter of the pixels a frame at DPR 2; at rest the picture is drawn sharp again.
  const motionPx = () => (dpr >= 1.5 ? 1 : dpr);

  // The canvas at px device pixels per CSS pixel.
  function sizeCanvas(scale) {
    px = scale;
    const w = Math.round(cssWidth * px);
    const h = Math.round(cssHeight * px);
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
    }
    return [w, h];
  }

  // Draws the current view: vector paths at rest, the raster in motion.
  function draw() {
    const [w, h] = sizeCanvas(transition ? motionPx() : dpr);
    const cx = cssWidth / 2;
    const cy = cssHeight / 2;
    gather();
    if (transition) {
      paintRaster();
    } else {
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.fillStyle = theme.background;
      ctx.fillRect(0, 0, w, h);
      ctx.setTransform(px, 0, 0, px, cx * px, cy * px);
      paintPaths();
    }
    ctx.setTransform(px, 0, 0, px, cx * px, cy * px);
    drawLabels(cx, cy);
    if (!transition) {
      drawCentre();
      outlineSelected();
    }
    return count;
  }

  // The selection's outline: a line of the text's colour inside one of the background's, so
  // that it shows on any fill.
  function outlineSelected() {
    if (selected < 0 || selected === focusNode || !isDrawn(selected)) return;
    const k = tree.depth[selected];
    const ri = rings.inner[k];
    const ro = rings.outer[k];
    screenSpan(map, tree.a0[selected], tree.a1[selected], span);
    ctx.beginPath();
    if (span[1] - span[0] >= TWO_PI - 1e-9) {
      ctx.arc(0, 0, ro, 0, TWO_PI);
      if (ri > 0) {
        ctx.moveTo(ri, 0);
        ctx.arc(0, 0, ri, TWO_PI, 0, true);
      }
    } else {
      ctx.arc(0, 0, ro, span[0], span[1], false);
      ctx.arc(0, 0, ri, span[1], span[0], true);
      ctx.closePath();
    }
    ctx.lineJoin = "round";
    ctx.strokeStyle = theme.background;
    ctx.lineWidth = 4;
    ctx.stroke();
    ctx.strokeStyle = theme.text;
    ctx.lineWidth = 2;
    ctx.stroke();
  }

  // Whether node is drawn in the view at rest (and so can be pointed at).
  function isDrawn(v) {
    if (v < walkRoot || v >= tree.end[walkRoot]) return false;
    const k = tree.depth[v];
    if (!(rings.outer[k] > rings.inner[k])) return false;
    for (let p = v; p >= walkRoot && p >= 0; p = tree.parent[p]) {
      screenSpan(map, tree.a0[p], tree.a1[p], span);
      const ro = rings.outer[tree.depth[p]];
      if (ro > rings.inner[tree.depth[p]] && !visible(span[1] - span[0], ro)) return false;
      if (p === walkRoot) break;
    }
    return true;
  }

  function drawLabels(cx, cy) {
    if (!rgba) parseColors();
    let colour = theme.text;
    ctx.fillStyle = colour;
    ctx.textAlign = "center";
    ctx.textBaseline = "middle";
    let font = 0;
    const maxFontPx = Math.min(cssWidth, cssHeight) * MAX_FONT_SHARE;
    const setFont = (size) => {
      if (size !== font) {
        font = size;
        ctx.font = font.toFixed(2) + "px " + FONT_FAMILY;
      }
    };
    for (let j = 0; j < count; j++) {
      const i = sNode[j];
      if (i === focusNode) continue; // its name stands in the centre
      const k = tree.depth[i];
      const ri = rings.inner[k];
      const ro = rings.outer[k];
      screenSpan(map, tree.a0[i], tree.a1[i], span); // the whole sector, separator and all
      const s0 = span[0];
      const s1 = span[1];
      const width = s1 - s0;
      // Cheap refusals first: no label of the floor's size fits these.
      if (ro - ri < minFont || width * ro < minFont) continue;
      const name = tree.name(i);
      if (!name) continue;
      const on = textOn[tree.color[i] * 2 + (dimmed(i) ? 1 : 0)];
      if (on !== colour) ctx.fillStyle = colour = on;
      const mid = (ri + ro) / 2;
      const angle = (s0 + s1) / 2;
      if (labelAlongArc(width, ri, ro)) {
        const preferred = Math.min(maxFontPx, ARC_FONT_SHARE * (ro - ri));
        const fit = fitLabel(name, ARC_FILL * Math.min(width, MAX_ARC_ROOM) * mid, preferred, minFont, measure);
        if (!fit) continue;
        if (transition) {
          // In motion, straight along the arc's tangent: one call instead of one per glyph.
          const rot = arcReversed(angle) ? angle - Math.PI / 2 : angle + Math.PI / 2;
          setFont(MOVING_FONT_PX);
          movingText(fit, rot, cx + Math.cos(angle) * mid, cy + Math.sin(angle) * mid);
        } else {
          setFont(fit.size);
          arcText(fit.text, fit.size, mid, angle, cx, cy);
        }
      } else {
        const preferred = Math.min(maxFontPx, RADIAL_FONT_SHARE * width * (ri + (ro - ri) * 0.25));
        const fit = fitLabel(name, RADIAL_FILL * (ro - ri), preferred, minFont, measure);
        if (!fit) continue;
        const rot = radialRotation(angle);
        const x = cx + Math.cos(angle) * mid;
        const y = cy + Math.sin(angle) * mid;
        if (transition) {
          setFont(MOVING_FONT_PX);
          movingText(fit, rot, x, y);
        } else {
          setFont(fit.size);
          ctx.setTransform(px * Math.cos(rot), px * Math.sin(rot), -px * Math.sin(rot), px * Math.cos(rot), px * x, px * y);
          ctx.fillText(fit.text, 0, 0);
        }
      }
    }
    ctx.setTransform(px, 0, 0, px, cx * px, cy * px);
  }

  // A label in motion, at MOVING_FONT_PX scaled (the caller sets that font): every new size
  // costs the canvas a font of its own, and in motion sizes change every frame.
  function movingText(fit, rot, x, y) {
    const f = (px * fit.size) / MOVING_FONT_PX;
    ctx.setTransform(f * Math.cos(rot), f * Math.sin(rot), -f * Math.sin(rot), f * Math.cos(rot), px * x, px * y);
    ctx.fillText(fit.text, 0, 0);
  }

  // Text along the circle of radius r centred on angle, one character (grapheme) at a time,
  // kept upright; the characters' widths are scaled to the whole text's, so that it takes the
  // room it was fitted to.
  function arcText(text, size, r, angle, cx, cy) {
    const total = measure(text) * size;
    const reversed = arcReversed(angle);
    const chars = graphemes(text);
    let sum = 0;
    for (const ch of chars) sum += measure(ch);
    const stretch = sum > 0 ? total / sum : 0;
    let offset = 0;
    for (const ch of chars) {
      const cw = measure(ch) * stretch;
      const along = (offset + cw / 2 - total / 2) / r;
      offset += cw;
      const theta = reversed ? angle - along : angle + along;
      const rot = reversed ? theta - Math.PI / 2 : theta + Math.PI / 2;
      const x = cx + Math.cos(theta) * r;
      const y = cy + Math.sin(theta) * r;
      ctx.setTransform(px * Math.cos(rot), px * Math.sin(rot), -px * Math.sin(rot), px * Math.cos(rot), px * x, px * y);
      ctx.fillText(ch, 0, 0);
    }
  }

  // The focused node's name and total in the centre, over the disc its ring encloses.
  function drawCentre() {
    const lines = fitCentre(tree.name(focusNode), weightText(tree, focusNode), rings.outer[tree.depth[focusNode]], minFont,
      Math.min(cssWidth, cssHeight) * MAX_FONT_SHARE, measure);
    ctx.fillStyle = theme.text;
    ctx.textAlign = "center";
    ctx.textBaseline = "middle";
    for (const line of [lines.name, lines.total]) {
      if (!line) continue;
      ctx.font = line.size.toFixed(2) + "px " + FONT_FAMILY;
      ctx.fillText(line.text, 0, line.y);
    }
  }

  function requestDraw() {
    if (drawQueued || transition) return;
    drawQueued = true;
    requestAnimationFrame(() => {
      drawQueued = false;
      if (!transition) draw();
    });
  }

  // ---- zooming -------------------------------------------------------------------------------

  function settle() {
    const done = pending;
    pending = [];
    for (const resolve of done) resolve();
  }

  function setFocus(node, animate, select = node) {
    let target = viewOf(node);
    const from = { map, rings: { inner: rings.inner.slice(), outer: rings.outer.slice() } };
    const previous = focusNode;
    focusNode = node;
    selected = select;
    armed = -1;
    setHovered(-1);
    if (node !== previous && hooks.onFocus) hooks.onFocus(node, previous);
    // The view at rest on the new focus.
    const arrive = (at) => {
      transition = null;
      walkRoot = node;
      map = at.map;
      rings = at.rings;
      draw();
      settle();
    };
    if (!animate || (typeof document !== "undefined" && document.hidden)) {
      arrive(target);
      return;
    }
    walkRoot = commonAncestor(transition ? walkRoot : previous, node);
    const start = performance.now();
    const current = { inner: new Float64Array(levels), outer: new Float64Array(levels) };
    transition = { start, from, target, fromNode: previous };
    rings = current;
    const step = (now) => {
      if (transition === null || transition.start !== start) return; // superseded
      const target = transition.target;
      // A frame's time may precede the start by a little: it is when the frame began.
      const t = Math.max(0, Math.min(1, (now - start) / TRANSITION_MS));
      const e = t < 0.5 ? 4 * t * t * t : 1 - Math.pow(-2 * t + 2, 3) / 2; // cubic in and out
      if (t >= 1) {
        arrive(target);
        return;
      }
      map = mixMaps(from.map, target.map, e);
      mixRings(from.rings, target.rings, e, current);
      draw();
      requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  }

  // Zooms to node, with `select` selected once there (by default node, or for the node in
  // focus, the selection it has).
  function zoomTo(node, select) {
    const done = new Promise((resolve) => pending.push(resolve));
    if (node === focusNode) {
      if (select !== undefined && select !== selected) {
        selected = select;
        requestDraw();
      }
      if (!transition) settle(); // else settled when the movement there ends
    } else {
      setFocus(node, true, select ?? node);
    }
    return done;
  }

  // Up a level, the old focus selected.
  function up() {
    return focusNode !== 0 ? zoomTo(tree.parent[focusNode], focusNode) : Promise.resolve();
  }

  // ---- hit test ------------------------------------------------------------------------------

  // The node drawn under a point relative to the rings' centre (CSS pixels), or -1.
  function hit(x, y) {
    const r = Math.hypot(x, y);
    const k = depthAtRadius(rings.inner, rings.outer, r);
    if (k < 0) return -1;
    const a = layoutAngle(map, Math.atan2(y, x));
    let v = walkRoot;
    while (tree.depth[v] < k) {
      let next = -1;
      for (let c = v + 1; c < tree.end[v]; c = tree.end[c]) {
        if (a >= tree.a0[c] && a < tree.a1[c]) {
          next = c;
          break;
        }
      }
      if (next < 0) return -1;
      v = next;
    }
    if (tree.depth[v] !== k || !(a >= tree.a0[v] && a <= tree.a1[v])) return -1;
    screenSpan(map, tree.a0[v], tree.a1[v], span);
    // Undrawn: too small, or below a sector too small (as gather() decides).
    if (!visible(span[1] - span[0], rings.outer[k])) return -1;
    for (let p = tree.parent[v]; p >= walkRoot && p >= 0; p = tree.parent[p]) {
      if (transition && (aboveFocus(p, focusNode) || aboveFocus(p, transition.fromNode))) continue;
      screenSpan(map, tree.a0[p], tree.a1[p], span);
      const ro = rings.outer[tree.depth[p]];
      if (ro > rings.inner[tree.depth[p]] && !visible(span[1] - span[0], ro)) return -1;
    }
    return v;
  }

  function clientToCentre(clientX, clientY) {
    const box = canvas.getBoundingClientRect();
    return [clientX - (box.left + box.width / 2), clientY - (box.top + box.height / 2)];
  }

  // ---- news and events -----------------------------------------------------------------------

  function setHovered(v, clientX, clientY) {
    if (v === hovered && v < 0) return;
    hovered = v;
    if (hooks.onHover) hooks.onHover(v, clientX, clientY);
  }

  function measureBox() {
    const box = canvas.getBoundingClientRect();
    cssWidth = Math.max(1, box.width);
    cssHeight = Math.max(1, box.height);
    dpr = (typeof window !== "undefined" && window.devicePixelRatio) || 1;
  }

  function resize() {
    const [w, h, d] = [cssWidth, cssHeight, dpr];
    measureBox();
    if (drawn && w === cssWidth && h === cssHeight && d === dpr) return;
    if (transition) {
      transition.target = viewOf(focusNode); // the movement goes on to the new size
    } else {
      const view = viewOf(focusNode);
      map = view.map;
      rings = view.rings;
      firstDraw();
    }
  }

  function firstDraw() {
    draw();
    if (!drawn) {
      drawn = true;
      if (hooks.onFirstDraw) hooks.onFirstDraw();
      // Ready for the first zoom before anyone clicks: the tables built, and the raster painted
      // once (then painted over in the same task, so never shown) so that its loop is compiled.
      setTimeout(() => {
        if (transition || destroyed) return;
        sizeCanvas(motionPx());
        if (!rgba) parseColors();
        paintRaster();
        draw();
      }, 0);
    }
  }

  const onMove = (event) => {
    const [x, y] = clientToCentre(event.clientX, event.clientY);
    const v = transition ? -1 : hit(x, y);
    canvas.style.cursor = v >= 0 ? "pointer" : "default";
    if (v !== hovered || v >= 0) setHovered(v, event.clientX, event.clientY);
  };
  // A finger lifted leaves the canvas: the tooltip of its tap stays.
  const onLeave = (event) => {
    if (event.pointerType !== "touch") setHovered(-1);
  };
  const onClick = (event) => {
    const [x, y] = clientToCentre(event.clientX, event.clientY);
    const v = hit(x, y);
    if (event.pointerType === "touch" && v >= 0 && v !== focusNode && v !== armed) {
      // A first tap tells what is there; a second zooms.
      armed = v;
      selected = v;
      requestDraw();
      setHovered(v, event.clientX, event.clientY);
      if (hooks.onSelect) hooks.onSelect(v);
      return;
    }
    armed = -1;
    if (v === focusNode || (v < 0 && Math.hypot(x, y) < rings.inner[tree.depth[focusNode]])) up();
    else if (v >= 0) zoomTo(v);
  };
  canvas.addEventListener("pointermove", onMove);
  canvas.addEventListener("pointerleave", onLeave);
  canvas.addEventListener("click", onClick);
  const observer = typeof ResizeObserver === "function" ? new ResizeObserver(() => resize()) : null;
  let destroyed = false;

  return {
    tree,
    focused: () => focusNode,
    zoomTo,
    up,
    // The selection (the focus when none), and a new one, outlined when it is drawn.
    selected: () => (selected >= 0 ? selected : focusNode),
    select(v) {
      selected = v;
      armed = -1;
      requestDraw();
    },
    isDrawn,
    // Where node v is drawn: the rings' centre in client pixels, its radii and angles.
    sectorOf(v) {
      if (!isDrawn(v)) return null;
      const k = tree.depth[v];
      screenSpan(map, tree.a0[v], tree.a1[v], span);
      const box = canvas.getBoundingClientRect();
      return {
        x: box.left + box.width / 2,
        y: box.top + box.height / 2,
        innerRadius: rings.inner[k],
        outerRadius: rings.outer[k],
        startAngle: span[0],
        endAngle: span[1],
      };
    },
    // The current view as a square picture of `side` CSS pixels at `scale` device pixels
    // each: a PNG data URL (for print, where the page's box is not the paper's).
    picture(side, scale) {
      const saved = { cssWidth, cssHeight, dpr, map, rings, transition, walkRoot, selected };
      transition = null;
      walkRoot = focusNode;
      selected = -1;
      cssWidth = cssHeight = side;
      dpr = scale;
      ({ map, rings } = viewOf(focusNode));
      draw();
      const url = canvas.toDataURL("image/png");
      ({ cssWidth, cssHeight, dpr, map, rings, transition, walkRoot, selected } = saved);
      draw();
      return url;
    },
    // Straight to a node, without moving there (before the first picture, or on request).
    jump(node) {
      transition = null;
      setFocus(node, false);
    },
    // The node drawn under a page point, or -1.
    nodeAt(clientX, clientY) {
      const [x, y] = clientToCentre(clientX, clientY);
      return hit(x, y);
    },
    // Zooms to the node of that path; settled when the movement ends, rejected for a path no
    // node has.
    focusPath(path) {
      const v = nodeOfPath(tree, String(path));
      if (v < 0) return Promise.reject(new Error("no node has the path " + path));
      return zoomTo(v);
    },
    // Where the node of that path is drawn now (client pixels and radians), or null.
    sectorAt(path) {
      const v = nodeOfPath(tree, path);
      if (v < 0) return null;
      const k = tree.depth[v];
      screenSpan(map, tree.a0[v], tree.a1[v], span);
      if (!(rings.outer[k] > rings.inner[k]) || !visible(span[1] - span[0], rings.outer[k])) return null;
      const box = canvas.getBoundingClientRect();
      return {
        x: box.left + box.width / 2,
        y: box.top + box.height / 2,
        innerRadius: rings.inner[k],
        outerRadius: rings.outer[k],
        startAngle: span[0],
        endAngle: span[1],
      };
    },
    // Per node: 1 a match, 2 above one, 0 neither; null for no search. Others are faded.
    setMatches(flags) {
      matches = flags;
      requestDraw();
    },
    // New minFont, levels or theme.
    configure(next) {
      if (next.minFont !== undefined) minFont = next.minFont || tree.minFont || DEFAULT_MIN_FONT;
      if (next.levels !== undefined) levelCap = next.levels || 0;
      if (next.theme !== undefined) {
        theme = THEMES[next.theme] || THEMES.light;
        rgba = null;
      }
      if (!drawn) return;
      if (transition) {
        transition.target = viewOf(focusNode);
      } else {
        const view = viewOf(focusNode);
        map = view.map;
        rings = view.rings;
        requestDraw();
      }
    },
    // Draws now, and follows the canvas's size from now on.
    start() {
      if (observer) observer.observe(canvas);
      measureBox();
      if (drawn) return;
      const view = viewOf(focusNode);
      map = view.map;
      rings = view.rings;
      walkRoot = focusNode;
      firstDraw();
    },
    // Stops following the canvas's size (while it is out of the page).
    stop() {
      if (observer) observer.disconnect();
    },
    destroy() {
      destroyed = true;
      transition = null;
      settle();
      canvas.removeEventListener("pointermove", onMove);
      canvas.removeEventListener("pointerleave", onLeave);
      canvas.removeEventListener("click", onClick);
      if (observer) observer.disconnect();
    },
  };
}

// A node's weight for people: bytes for a folder scan, else the number.
export function weightText(tree, i) {
  const w = tree.shown[i];
  return tree.unit ? formatBytes(w * tree.unit.bytes, tree.unit.decimal) : formatNumber(w);
}
