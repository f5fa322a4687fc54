// The explorer page: draws the embedded tree on a canvas and lets people zoom through it.
//
// window.petalon, for scripts and tests that drive the page (a path is the node names from the
// root down joined by "/", as in the tooltip):
//   focus(path)          zooms to that node; returns a promise resolved when the transition has
//                        ended (rejected when no node has that path)
//   current()            the focused node's path
//   nodeAt(x, y)         the path of the sector drawn under the page point (clientX, clientY),
//                        or null (the centre, a gap, outside the rings, or a sector too small to draw)
//   sector(path)         where that node is drawn now: { x, y } (the rings' centre in client
//                        pixels), innerRadius, outerRadius (CSS pixels), startAngle, endAngle
//                        (radians, clockwise from the positive x axis), or null when not drawn
// Transitions take at most half a second; Escape or a click on the centre goes up one level.
/* global PetalonGeometry, PetalonData */
"use strict";

(() => {
  const G = PetalonGeometry;
  const D = PetalonData;
  const TRANSITION_MS = 450;
  const MARGIN_PX = 6;
  // The pictures' label policy (engine/picture/LabelPolicy.h), in pixels of this canvas.
  const ARC_FILL = 0.9;
  const ARC_FONT_SHARE = 0.4;
  const MAX_ARC_ROOM = 3.1;
  const RADIAL_FILL = 0.9;
  const RADIAL_FONT_SHARE = 0.8;
  const MAX_FONT_SHARE = 1 / 36;
  // The pictures' separators: 1 px per 800 px of side, only round sectors at least five
  // separators wide, so that none is hidden by its neighbours'.
  const SEPARATOR_SHARE = 1 / 800;
  const SEPARATED_MIN_WIDTHS = 5;
  const MAX_TOOLTIP_PATH = 320;
  const MAX_CRUMBS = 12;
  const FONT_FAMILY = "Helvetica, Arial, sans-serif";
  const TEXT_COLOR = "#1f1f1f";
  const MOVING_FONT_PX = 12;
  const DIM_ALPHA = 0.22;
  const MIN_RING_PX = 4; // deeper levels wait beyond the edge until a zoom brings them in

  const meta = JSON.parse(document.getElementById("petalon-meta").textContent);
  const tree = D.decode(
    meta,
    D.decodeBase64(document.getElementById("petalon-data").textContent),
    document.getElementById("petalon-names").textContent,
  );
  const minFont = meta.minFont || 8;
  const levels = tree.maxDepth + 1;
  const layoutRings = G.ringRadii(levels, meta.equalArea !== false);
  const palette = meta.palette;

  const canvas = document.querySelector("canvas");
  const ctx = canvas.getContext("2d", { alpha: false });
  const tooltip = document.querySelector('[role="tooltip"]');
  const crumbs = document.querySelector('nav[aria-label="breadcrumb"] ol');
  const search = document.querySelector('input[type="search"]');
  const matchCount = document.getElementById("petalon-matches");

  let cssWidth = 0;
  let cssHeight = 0;
  let dpr = 1;

  // The view: the focused node, the angle map and the ring radii in pixels for every depth.
  let focusNode = 0;
  let walkRoot = 0; // every node drawn lies below it
  let map = { k: 1, b: 0 };
  let rings = { inner: new Float64Array(levels), outer: new Float64Array(levels) };
  let transition = null;
  let pending = []; // resolvers of focus() promises, settled when the movement stops
  let matches = null; // per node: 1 matches the search, 2 holds a match below, 0 neither
  let matchList = [];
  let matchCursor = -1;
  let drawQueued = false;

  function radiusPx() {
    return Math.max(1, Math.min(cssWidth, cssHeight) / 2 - MARGIN_PX);
  }

  // The view of a node: its rings fill the canvas, down to the deepest level that has anything
  // to draw at that scale (as the pictures are sized to what they draw), and no level thinner
  // than MIN_RING_PX.
  function viewOf(node) {
    const radius = radiusPx();
    const map = G.angleMap(tree.a0[node], tree.a1[node]);
    let shown = G.legibleLevels(layoutRings, tree.maxBelow[node] + 1, radius, MIN_RING_PX);
    let scale = G.fitScale(layoutRings, shown, radius);
    for (let pass = 0; pass < 3; pass++) {
      const reached = deepestDrawn(node, map, scale) + 1;
      if (reached >= shown) break;
      shown = reached;
      scale = G.fitScale(layoutRings, shown, radius);
    }
    return { node, map, rings: G.ringsOfView(layoutRings, tree.depth[node], scale, levels) };
  }

  // The deepest level below node (relative to it) with a sector big enough to draw.
  function deepestDrawn(node, map, scale) {
    const top = tree.depth[node];
    const outer = layoutRings.outer;
    let deepest = 0;
    for (let i = node; i < tree.end[node]; ) {
      const j = tree.depth[i] - top;
      G.screenSpan(map, tree.a0[i], tree.a1[i], span);
      const width = span[1] - span[0];
      if (j >= outer.length || !(width > 0) || !G.visible(width, outer[j] * scale)) {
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
      G.screenSpan(map, tree.a0[i], tree.a1[i], span);
      const width = span[1] - span[0];
      if (!(width > 0) || ri >= reach) {
        i = tree.end[i];
        continue;
      }
      if (!(ro > ri) || (transition && (aboveFocus(i, focusNode) || aboveFocus(i, transition.fromNode)))) {
        // Mid-transition, the rings above either focus shrink into the centre: drawn while they
        // can be seen, but never culled, since their subtrees reach out.
        if (ro > ri && G.visible(width, ro)) keep(i, span[0], span[1], ri, ro, width >= G.TWO_PI - 1e-9, separator);
        i++;
        continue;
      }
      if (!G.visible(width, ro)) {
        i = tree.end[i];
        continue;
      }
      keep(i, span[0], span[1], ri, ro, width >= G.TWO_PI - 1e-9, separator);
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
        ctx.fillStyle = palette[c >> 1];
        ctx.globalAlpha = c & 1 ? DIM_ALPHA : 1;
      }
      const k = tree.depth[i];
      const ri = rings.inner[k];
      const ro = rings.outer[k];
      const s0 = sFrom[j];
      const s1 = sTo[j];
      ctx.beginPath();
      if (sFull[j]) {
        ctx.arc(0, 0, ro, 0, G.TWO_PI);
        if (ri > 0) {
          ctx.moveTo(ri, 0);
          ctx.arc(0, 0, ri, G.TWO_PI, 0, true);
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
  const BACKGROUND = 0xffffffff;
  let rgba = null; // per palette entry and dimming: the colour as a little-endian RGBA word
  let textOn = null; // per palette entry and dimming: the label colour that reads on it

  function parseColors() {
    rgba = new Uint32Array(palette.length * 2);
    textOn = new Array(palette.length * 2);
    const probe = document.createElement("canvas").getContext("2d");
    palette.forEach((text, c) => {
      probe.fillStyle = "#000000";
      probe.fillStyle = text;
      const hex = probe.fillStyle; // normalised to #rrggbb
      const r = parseInt(hex.slice(1, 3), 16);
      const g = parseInt(hex.slice(3, 5), 16);
      const b = parseInt(hex.slice(5, 7), 16);
      const word = (r, g, b) => (0xff000000 | (b << 16) | (g << 8) | r) >>> 0;
      const fade = (v) => Math.round(255 + (v - 255) * DIM_ALPHA);
      rgba[c * 2] = word(r, g, b);
      rgba[c * 2 + 1] = word(fade(r), fade(g), fade(b));
      textOn[c * 2] = G.textColourOn(r, g, b);
      textOn[c * 2 + 1] = G.textColourOn(fade(r), fade(g), fade(b));
    });
  }

  function prepareRaster(w, h) {
    if (raster.width === w && raster.height === h) return;
    const n = w * h;
    const cx = w / 2;
    const cy = h / 2;
    const samples = Math.ceil(Math.hypot(cx, cy) * RADIUS_STEPS) + 2;
    let bins = 1024;
    while (bins < G.TWO_PI * Math.hypot(cx, cy) * 2 && bins < 65536) bins *= 2;
    const radius = new Uint16Array(n);
    const angle = new Uint16Array(n);
    const perBin = bins / G.TWO_PI;
    for (let y = 0, p = 0; y < h; y++) {
      const dy = y + 0.5 - cy;
      for (let x = 0; x < w; x++, p++) {
        const dx = x + 0.5 - cx;
        radius[p] = Math.min(samples - 1, Math.round(Math.sqrt(dx * dx + dy * dy) * RADIUS_STEPS));
        let t = Math.atan2(dy, dx) - G.START;
        if (t < 0) t += G.TWO_PI;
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
      const r = s / RADIUS_STEPS / dpr;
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
    const solid = new Uint32Array(levels).fill(BACKGROUND);
    let rows = 0;
    const perBin = bins / G.TWO_PI;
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
        rowBuffer.fill(BACKGROUND, slot[d] * bins, (slot[d] + 1) * bins);
      }
      const base = slot[d] * bins;
      const b0 = Math.max(0, Math.round((sFrom[j] - G.START) * perBin));
      const b1 = Math.min(bins, Math.round((sTo[j] - G.START) * perBin));
      if (b1 > b0) rowBuffer.fill(color, base + b0, base + b1);
      else if (b0 < bins) rowBuffer[base + b0] = color;
    }
    // Per sample: where its ring's row starts, or -1 with the ring's single colour.
    const sampleBase = new Int32Array(samples).fill(-1);
    const sampleColor = new Uint32Array(samples).fill(BACKGROUND);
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

  // Draws the current view: vector paths at rest, the raster in motion.
  function draw() {
    const w = Math.round(cssWidth * dpr);
    const h = Math.round(cssHeight * dpr);
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
    }
    const cx = cssWidth / 2;
    const cy = cssHeight / 2;
    gather();
    if (transition) {
      paintRaster();
    } else {
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.fillStyle = "#ffffff";
      ctx.fillRect(0, 0, w, h);
      ctx.setTransform(dpr, 0, 0, dpr, cx * dpr, cy * dpr);
      paintPaths();
    }
    ctx.setTransform(dpr, 0, 0, dpr, cx * dpr, cy * dpr);
    drawLabels(cx, cy);
    if (!transition) drawCentre();
    return count;
  }

  function drawLabels(cx, cy) {
    if (!rgba) parseColors();
    let colour = TEXT_COLOR;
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
      G.screenSpan(map, tree.a0[i], tree.a1[i], span); // the whole sector, separator and all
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
      if (G.labelAlongArc(width, ri, ro)) {
        const preferred = Math.min(maxFontPx, ARC_FONT_SHARE * (ro - ri));
        const fit = G.fitLabel(name, ARC_FILL * Math.min(width, MAX_ARC_ROOM) * mid, preferred, minFont, measure);
        if (!fit) continue;
        if (transition) {
          // In motion, straight along the arc's tangent: one call instead of one per glyph.
          const rot = G.arcReversed(angle) ? angle - Math.PI / 2 : angle + Math.PI / 2;
          setFont(MOVING_FONT_PX);
          movingText(fit, rot, cx + Math.cos(angle) * mid, cy + Math.sin(angle) * mid);
        } else {
          setFont(fit.size);
          arcText(fit.text, fit.size, mid, angle, cx, cy);
        }
      } else {
        const preferred = Math.min(maxFontPx, RADIAL_FONT_SHARE * width * (ri + (ro - ri) * 0.25));
        const fit = G.fitLabel(name, RADIAL_FILL * (ro - ri), preferred, minFont, measure);
        if (!fit) continue;
        const rot = G.radialRotation(angle);
        const x = cx + Math.cos(angle) * mid;
        const y = cy + Math.sin(angle) * mid;
        if (transition) {
          setFont(MOVING_FONT_PX);
          movingText(fit, rot, x, y);
        } else {
          setFont(fit.size);
          ctx.setTransform(dpr * Math.cos(rot), dpr * Math.sin(rot), -dpr * Math.sin(rot), dpr * Math.cos(rot), dpr * x, dpr * y);
          ctx.fillText(fit.text, 0, 0);
        }
      }
    }
    ctx.setTransform(dpr, 0, 0, dpr, cx * dpr, cy * dpr);
  }

  // A label in motion, at MOVING_FONT_PX scaled (the caller sets that font): every new size
  // costs the canvas a font of its own, and in motion sizes change every frame.
  function movingText(fit, rot, x, y) {
    const f = (dpr * fit.size) / MOVING_FONT_PX;
    ctx.setTransform(f * Math.cos(rot), f * Math.sin(rot), -f * Math.sin(rot), f * Math.cos(rot), dpr * x, dpr * y);
    ctx.fillText(fit.text, 0, 0);
  }

  // Text along the circle of radius r centred on angle, one character (grapheme) at a time,
  // kept upright; the characters' widths are scaled to the whole text's, so that it takes the
  // room it was fitted to.
  function arcText(text, size, r, angle, cx, cy) {
    const total = measure(text) * size;
    const reversed = G.arcReversed(angle);
    const chars = G.graphemes(text);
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
      ctx.setTransform(dpr * Math.cos(rot), dpr * Math.sin(rot), -dpr * Math.sin(rot), dpr * Math.cos(rot), dpr * x, dpr * y);
      ctx.fillText(ch, 0, 0);
    }
  }

  // The focused node's name and total in the centre, over the disc its ring encloses.
  function drawCentre() {
    const lines = G.fitCentre(tree.name(focusNode), weightText(focusNode), rings.outer[tree.depth[focusNode]], minFont,
      Math.min(cssWidth, cssHeight) * MAX_FONT_SHARE, measure);
    ctx.fillStyle = TEXT_COLOR;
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

  function setFocus(node, animate) {
    let target = viewOf(node);
    const from = { map, rings: { inner: rings.inner.slice(), outer: rings.outer.slice() } };
    const previous = focusNode;
    focusNode = node;
    updateAddress();
    updateCrumbs();
    hideTooltip();
    // The view at rest on the new focus.
    const arrive = (at) => {
      transition = null;
      walkRoot = node;
      map = at.map;
      rings = at.rings;
      draw();
      settle();
    };
    if (!animate || document.hidden) {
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
      map = G.mixMaps(from.map, target.map, e);
      G.mixRings(from.rings, target.rings, e, current);
      draw();
      requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  }

  function zoomTo(node) {
    const done = new Promise((resolve) => pending.push(resolve));
    if (node === focusNode) {
      if (!transition) settle(); // else settled when the movement there ends
    } else {
      setFocus(node, true);
    }
    return done;
  }

  function up() {
    if (focusNode !== 0) zoomTo(tree.parent[focusNode]);
  }

  // ---- hit test ------------------------------------------------------------------------------

  // The node drawn under a point relative to the rings' centre (CSS pixels), or -1.
  function hit(x, y) {
    const r = Math.hypot(x, y);
    const k = G.depthAtRadius(rings.inner, rings.outer, r);
    if (k < 0) return -1;
    const a = G.layoutAngle(map, Math.atan2(y, x));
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
    G.screenSpan(map, tree.a0[v], tree.a1[v], span);
    // Undrawn: too small, or below a sector too small (as gather() decides).
    if (!G.visible(span[1] - span[0], rings.outer[k])) return -1;
    for (let p = tree.parent[v]; p >= walkRoot && p >= 0; p = tree.parent[p]) {
      if (transition && (aboveFocus(p, focusNode) || aboveFocus(p, transition.fromNode))) continue;
      G.screenSpan(map, tree.a0[p], tree.a1[p], span);
      const ro = rings.outer[tree.depth[p]];
      if (ro > rings.inner[tree.depth[p]] && !G.visible(span[1] - span[0], ro)) return -1;
    }
    return v;
  }

  function clientToCentre(clientX, clientY) {
    const box = canvas.getBoundingClientRect();
    return [clientX - (box.left + box.width / 2), clientY - (box.top + box.height / 2)];
  }

  // ---- text for people -----------------------------------------------------------------------

  function weightText(i) {
    const w = tree.shown[i];
    if (meta.fromDirectory) return G.formatBytes(w);
    return G.formatNumber(w);
  }

  function shortPath(i) {
    const path = D.pathOf(tree, i);
    if (path.length <= MAX_TOOLTIP_PATH) return path;
    const cut = path.indexOf("/", path.length - MAX_TOOLTIP_PATH);
    return G.ELLIPSIS + (cut >= 0 ? path.slice(cut) : path.slice(path.length - MAX_TOOLTIP_PATH));
  }

  function showTooltip(i, clientX, clientY) {
    const lines = [shortPath(i), weightText(i) + (meta.fromDirectory ? " (" + G.formatNumber(tree.shown[i]) + " bytes)" : "")];
    const parent = tree.parent[i];
    const shares = [];
    if (parent >= 0) shares.push(G.formatShare(tree.shown[i], tree.shown[parent]) + " of " + tree.name(parent));
    shares.push(G.formatShare(tree.shown[i], tree.shown[0]) + " of the whole");
    lines.push(shares.join(" \u00b7 "));
    tooltip.replaceChildren();
    lines.forEach((text, j) => {
      const div = document.createElement("div");
      div.textContent = text;
      if (j === 0) div.className = "path";
      tooltip.appendChild(div);
    });
    tooltip.hidden = false;
    const box = tooltip.getBoundingClientRect();
    let left = clientX + 14;
    let top = clientY + 14;
    if (left + box.width > window.innerWidth - 4) left = Math.max(4, clientX - 14 - box.width);
    if (top + box.height > window.innerHeight - 4) top = Math.max(4, clientY - 14 - box.height);
    tooltip.style.left = left + "px";
    tooltip.style.top = top + "px";
  }

  function hideTooltip() {
    tooltip.hidden = true;
  }

  // ---- breadcrumb and address ----------------------------------------------------------------

  function encodePath(path) {
    return encodeURIComponent(path).replace(/%2F/g, "/");
  }

  function updateAddress() {
    const hash = focusNode === 0 ? "" : "#" + encodePath(D.pathOf(tree, focusNode));
    if (location.hash !== hash) history.replaceState(null, "", hash || location.pathname + location.search);
  }

  function updateCrumbs() {
    const chain = [];
    for (let v = focusNode; v >= 0; v = tree.parent[v]) chain.push(v);
    chain.reverse();
    let shown = chain;
    if (chain.length > MAX_CRUMBS) {
      // A very deep focus: the first few and the last levels, with the levels between elided.
      shown = chain.slice(0, 3).concat([-1], chain.slice(chain.length - (MAX_CRUMBS - 4)));
    }
    const items = shown.map((v) => {
      const li = document.createElement("li");
      if (v < 0) {
        li.textContent = G.ELLIPSIS;
        li.title = chain.length - 3 - (MAX_CRUMBS - 4) + " levels";
        return li;
      }
      const a = document.createElement("a");
      a.href = "#" + encodePath(D.pathOf(tree, v));
      a.textContent = tree.name(v) || "(unnamed)";
      if (v === focusNode) a.setAttribute("aria-current", "location");
      a.addEventListener("click", (event) => {
        event.preventDefault();
        zoomTo(v);
      });
      li.appendChild(a);
      return li;
    });
    crumbs.replaceChildren(...items);
  }

  function nodeFromHash() {
    if (location.hash.length <= 1) return 0;
    let path;
    try {
      path = decodeURIComponent(location.hash.slice(1));
    } catch {
      return 0;
    }
    const v = D.nodeOfPath(tree, path);
    return v >= 0 ? v : 0;
  }

  // ---- search --------------------------------------------------------------------------------

  function runSearch() {
    const query = search.value.trim().toLowerCase();
    matchCursor = -1;
    if (!query) {
      matches = null;
      matchList = [];
      matchCount.textContent = "";
      requestDraw();
      return;
    }
    const list = tree.names.search(query);
    const flags = new Uint8Array(tree.n);
    for (const i of list) {
      flags[i] = 1;
      for (let p = tree.parent[i]; p >= 0 && flags[p] === 0; p = tree.parent[p]) flags[p] = 2;
    }
    matches = flags;
    matchList = list;
    matchCount.textContent = list.length === 1 ? "1 match" : list.length.toLocaleString("en-US") + " matches";
    requestDraw();
  }

  function nextMatch() {
    if (matchList.length === 0) return;
    matchCursor = (matchCursor + 1) % matchList.length;
    matchCount.textContent = matchCursor + 1 + " of " + matchList.length.toLocaleString("en-US");
    zoomTo(matchList[matchCursor]);
  }

  // ---- events --------------------------------------------------------------------------------

  function resize() {
    const box = canvas.getBoundingClientRect();
    cssWidth = Math.max(1, box.width);
    cssHeight = Math.max(1, box.height);
    dpr = window.devicePixelRatio || 1;
    if (transition) {
      transition.target = viewOf(focusNode); // the movement goes on to the new size
    } else {
      const view = viewOf(focusNode);
      map = view.map;
      rings = view.rings;
      draw();
    }
  }

  canvas.addEventListener("pointermove", (event) => {
    const [x, y] = clientToCentre(event.clientX, event.clientY);
    const v = transition ? -1 : hit(x, y);
    if (v < 0) hideTooltip();
    else showTooltip(v, event.clientX, event.clientY);
    canvas.style.cursor = v >= 0 ? "pointer" : "default";
  });
  canvas.addEventListener("pointerleave", hideTooltip);
  canvas.addEventListener("click", (event) => {
    const [x, y] = clientToCentre(event.clientX, event.clientY);
    const v = hit(x, y);
    if (v === focusNode || (v < 0 && Math.hypot(x, y) < rings.inner[tree.depth[focusNode]])) up();
    else if (v >= 0) zoomTo(v);
  });
  document.addEventListener("keydown", (event) => {
    if (event.key === "Escape" && event.target !== search) {
      event.preventDefault();
      up();
    }
  });
  search.addEventListener("input", runSearch);
  search.addEventListener("keydown", (event) => {
    if (event.key === "Enter") {
      event.preventDefault();
      nextMatch();
    } else if (event.key === "Escape" && !search.value) {
      search.blur();
      up();
    }
  });
  window.addEventListener("hashchange", () => {
    const v = nodeFromHash();
    if (v !== focusNode) zoomTo(v);
  });
  new ResizeObserver(resize).observe(canvas);

  window.petalon = {
    focus(path) {
      const v = D.nodeOfPath(tree, String(path));
      if (v < 0) return Promise.reject(new Error("no node has the path " + path));
      return zoomTo(v);
    },
    current() {
      return D.pathOf(tree, focusNode);
    },
    nodeAt(clientX, clientY) {
      const [x, y] = clientToCentre(clientX, clientY);
      const v = hit(x, y);
      return v < 0 ? null : D.pathOf(tree, v);
    },
    sector(path) {
      const v = D.nodeOfPath(tree, String(path));
      if (v < 0) return null;
      const k = tree.depth[v];
      G.screenSpan(map, tree.a0[v], tree.a1[v], span);
      if (!(rings.outer[k] > rings.inner[k]) || !G.visible(span[1] - span[0], rings.outer[k])) return null;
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
  };

  // The legend of a colour field, as the pictures have it: a scale from the smallest to the
  // largest value, or the most frequent values.
  function showLegend(legend) {
    const box = document.getElementById("petalon-legend");
    if (!legend || !legend.entries.length) return;
    const title = document.createElement("div");
    title.className = "title";
    title.textContent = legend.title;
    const rows = [title];
    if (legend.kind === "scale") {
      const row = document.createElement("div");
      row.className = "scale";
      const bar = document.createElement("span");
      bar.className = "bar";
      bar.style.background = "linear-gradient(to right, " + legend.entries.map((e) => e[0]).join(", ") + ")";
      const low = document.createElement("span");
      low.textContent = legend.entries[0][1];
      const high = document.createElement("span");
      high.textContent = legend.entries[legend.entries.length - 1][1];
      row.append(low, bar, high);
      rows.push(row);
    } else {
      for (const [colour, text] of legend.entries) {
        const row = document.createElement("div");
        const swatch = document.createElement("span");
        swatch.className = "swatch";
        swatch.style.background = colour;
        row.append(swatch, document.createTextNode(text));
        rows.push(row);
      }
    }
    box.replaceChildren(...rows);
    box.hidden = false;
  }

  showLegend(meta.legend);
  document.title = meta.title || tree.name(0) || "Sunburst";
  focusNode = nodeFromHash();
  walkRoot = focusNode;
  const box = canvas.getBoundingClientRect();
  cssWidth = Math.max(1, box.width);
  cssHeight = Math.max(1, box.height);
  dpr = window.devicePixelRatio || 1;
  const first = viewOf(focusNode);
  map = first.map;
  rings = first.rings;
  updateCrumbs();
  draw();
  // The mark is set once the frame with the picture has been produced.
  requestAnimationFrame(() => requestAnimationFrame(() => {
    performance.mark("petalon-first-picture");
    // Ready for the first zoom before anyone clicks: the tables built, and the raster painted
    // once (then painted over in the same task, so never shown) so that its loop is compiled.
    setTimeout(() => {
      if (transition) return;
      prepareRaster(canvas.width, canvas.height);
      if (!rgba) parseColors();
      paintRaster();
      draw();
    }, 0);
  }));
})();
