// The tree as the writer embeds it, decoded into flat arrays indexed by pre-order position.
//
// The writer's blob (base64, little-endian) holds, in pre-order: each node's number of children
// (unsigned LEB128), its colour (an index into meta.palette, 1 or 2 bytes), and each leaf's own
// weight (unsigned LEB128 when every weight is a whole number, else float64). The names come
// as one text, one per line, with "\\" escapes for backslash (\b), line feed (\n), carriage
// return (\r) and "<" (\l). Inner weights, angles and depths are derived here exactly as the
// layout derives them: leaves raised to at least 0.00001, inner nodes the sum of their
// children in order, each child's angle its weight times its parent's angle per weight.
"use strict";

const PetalonData = (() => {
  const LEAF_FLOOR = 0.00001;
  const ROOT_FROM = -1.5707963267948966;
  const ROOT_TO = 4.71238898038469;

  function decodeBase64(text) {
    if (typeof Uint8Array.fromBase64 === "function") return Uint8Array.fromBase64(text.trim());
    const binary = atob(text.trim());
    const n = binary.length;
    const bytes = new Uint8Array(n);
    for (let i = 0; i < n; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  function unescapeName(s) {
    return s.replace(/\\(.)/g, (_, c) => ({ b: "\\", n: "\n", r: "\r", l: "<", 0: "\0" })[c] ?? c);
  }

  // Where each line of a text starts, with one more entry one past the end (as if the text
  // ended with a line feed).
  function lineStarts(text, count) {
    const starts = new Int32Array(count + 1);
    let line = 1;
    for (let p = text.indexOf("\n"); p >= 0 && line <= count; p = text.indexOf("\n", p + 1)) starts[line++] = p + 1;
    if (line === count) starts[line++] = text.length + 1;
    if (line !== count + 1 || starts[count] !== text.length + 1)
      throw new Error("the page's names do not match its " + count + " nodes");
    return starts;
  }

  // The names, cut from their text only when asked for: splitting a million of them up front
  // would cost more than everything else the first picture needs.
  class Names {
    constructor(text, count) {
      this.text = text;
      this.starts = count > 0 ? lineStarts(text, count) : new Int32Array(1);
      this.escaped = text.indexOf("\\") >= 0;
    }
    get(i) {
      const s = this.text.slice(this.starts[i], this.starts[i + 1] - 1);
      return this.escaped ? unescapeName(s) : s;
    }
    // The nodes whose name holds `query` (case as given: the caller lowers both), in order.
    search(query) {
      const found = [];
      if (!this.lower) {
        this.lower = this.text.toLowerCase();
        // Lowering may change lengths: the lines of the lowered text are counted anew.
        this.lowerStarts = this.lower.length === this.text.length ? this.starts : lineStarts(this.lower, this.starts.length - 1);
      }
      const needle = this.escaped ? escapeName(query) : query;
      const starts = this.lowerStarts;
      let line = 0;
      for (let p = this.lower.indexOf(needle); p >= 0; ) {
        // The line holding p: the last start at or before it.
        let lo = line;
        let hi = starts.length - 2;
        while (lo < hi) {
          const mid = (lo + hi + 1) >> 1;
          if (starts[mid] <= p) lo = mid;
          else hi = mid - 1;
        }
        // An escape's letter is no letter of the name: escaped texts are checked name by name.
        if (!this.escaped || this.get(lo).toLowerCase().includes(query)) found.push(lo);
        line = lo + 1;
        if (line >= starts.length - 1) break;
        p = this.lower.indexOf(needle, starts[line]);
      }
      return found;
    }
  }

  function escapeName(s) {
    return s.replace(/[\\\n\r<]/g, (c) => ({ "\\": "\\b", "\n": "\\n", "\r": "\\r", "<": "\\l" })[c]);
  }

  // The blob's own reader: unsigned LEB128 numbers (up to 2^53) one after another, and the
  // leaf weights (LEB128 or float64) likewise.
  class Reader {
    constructor(bytes, [from, length]) {
      this.bytes = bytes;
      this.p = from;
      this.to = from + length;
      this.view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    }
    varint() {
      const bytes = this.bytes;
      let b = bytes[this.p++];
      if (b < 128) return b;
      let v = b & 127;
      let scale = 128;
      do {
        if (this.p >= this.to) throw new Error("truncated number in the embedded tree");
        b = bytes[this.p++];
        v += (b & 127) * scale;
        scale *= 128;
      } while (b >= 128);
      return v;
    }
    float64() {
      const v = this.view.getFloat64(this.p, true);
      this.p += 8;
      return v;
    }
    finish() {
      if (this.p !== this.to) throw new Error("the embedded tree's numbers do not match its nodes");
    }
  }

  // meta: the writer's JSON; bytes: the decoded blob; namesText: the names' text. Three passes
  // over the nodes: down (structure and leaf weights), up (sums), down (angles).
  function decode(meta, bytes, namesText) {
    const n = meta.nodes;
    const sec = meta.sections;
    const colorBytes = sec.colors[1] / n;
    let color;
    if (colorBytes === 1) {
      color = bytes.slice(sec.colors[0], sec.colors[0] + n);
    } else {
      color = new Uint16Array(n);
      for (let i = 0, p = sec.colors[0]; i < n; i++, p += 2) color[i] = bytes[p] | (bytes[p + 1] << 8);
    }

    const counts = new Reader(bytes, sec.children);
    const weights = new Reader(bytes, sec.weights);
    const whole = meta.weights === "varint";
    const parent = new Int32Array(n);
    const end = new Int32Array(n);
    const depth = new Int32Array(n);
    const leaf = new Uint8Array(n);
    const weight = new Float64Array(n); // the layout's: leaves floored, for the angles
    const shown = new Float64Array(n); // the input's own, for people
    const stack = new Int32Array(n + 1);
    const left = new Float64Array(n); // children still to come, per open inner node
    let top = -1;
    let maxDepth = 0;
    for (let i = 0; i < n; i++) {
      if (top >= 0) {
        const p = stack[top];
        parent[i] = p;
        const d = depth[p] + 1;
        depth[i] = d;
        if (d > maxDepth) maxDepth = d;
      } else {
        if (i > 0) throw new Error("the embedded tree has more than one root");
        parent[i] = -1;
      }
      const children = counts.varint();
      if (children > 0) {
        stack[++top] = i;
        left[i] = children;
        continue;
      }
      leaf[i] = 1;
      const w = whole ? weights.varint() : weights.float64();
      shown[i] = w;
      weight[i] = w < LEAF_FLOOR ? LEAF_FLOOR : w;
      end[i] = i + 1;
      // Close every subtree that this leaf completes.
      while (top >= 0 && --left[stack[top]] === 0) end[stack[top--]] = i + 1;
    }
    if (top >= 0) throw new Error("the embedded tree ends inside a subtree");
    counts.finish();
    weights.finish();

    const maxBelow = new Int32Array(n); // the deepest level below a node, relative to it
    for (let i = n - 1; i >= 0; i--) {
      if (leaf[i]) continue;
      let sum = 0;
      let total = 0;
      let deepest = 0;
      for (let c = i + 1; c < end[i]; c = end[c]) {
        sum += weight[c];
        total += shown[c];
        if (maxBelow[c] >= deepest) deepest = maxBelow[c] + 1;
      }
      weight[i] = sum;
      shown[i] = total;
      maxBelow[i] = deepest;
    }

    // Angles, in the layout's own arithmetic.
    const a0 = new Float64Array(n);
    const a1 = new Float64Array(n);
    if (n > 0) {
      a0[0] = ROOT_FROM;
      a1[0] = ROOT_TO;
    }
    for (let i = 0; i < n; i++) {
      if (leaf[i]) continue;
      const delta = (a1[i] - a0[i]) / weight[i];
      let cursor = a0[i];
      for (let c = i + 1; c < end[i]; c = end[c]) {
        a0[c] = cursor;
        a1[c] = cursor + weight[c] * delta;
        cursor = weight[c] * delta + cursor;
      }
    }

    const names = new Names(namesText, n);
    return { n, parent, end, depth, color, weight, shown, a0, a1, maxBelow, maxDepth, names, name: (i) => names.get(i) };
  }

  // The path of node i: names from the root down joined by "/", without doubling a "/" that a
  // name already ends with.
  function pathOf(tree, i) {
    const parts = [];
    for (let v = i; v >= 0; v = tree.parent[v]) parts.push(tree.name(v));
    let path = "";
    for (let j = parts.length - 1; j >= 0; j--) {
      if (j < parts.length - 1 && !path.endsWith("/")) path += "/";
      path += parts[j];
    }
    return path;
  }

  // The node a path names, or -1. A name may itself hold "/": each step takes the first child
  // whose name continues the path up to a "/" or its end.
  function nodeOfPath(tree, path) {
    if (tree.n === 0) return -1;
    const rootName = tree.name(0);
    if (!path.startsWith(rootName)) return -1;
    let v = 0;
    let rest = path.slice(rootName.length);
    while (rest.length > 0) {
      if (!tree.name(v).endsWith("/")) {
        if (rest[0] !== "/") return -1;
        rest = rest.slice(1);
      }
      let found = -1;
      for (let c = v + 1; c < tree.end[v]; c = tree.end[c]) {
        const name = tree.name(c);
        if (rest.startsWith(name) && (rest.length === name.length || rest[name.length] === "/" || name.endsWith("/"))) {
          found = c;
          break;
        }
      }
      if (found < 0) return -1;
      v = found;
      rest = rest.slice(tree.name(v).length);
    }
    return v;
  }

  return { decodeBase64, decode, pathOf, nodeOfPath };
})();

if (typeof module === "object" && module.exports) module.exports = PetalonData;
