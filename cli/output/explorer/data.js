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

  // Unsigned LEB128 numbers (up to 2^53) from bytes[from, to).
  function readVarints(bytes, from, to, count, Into) {
    const out = new Into(count);
    let p = from;
    for (let i = 0; i < count; i++) {
      let b = bytes[p++];
      if (b < 128) {
        out[i] = b;
        continue;
      }
      let v = b & 127;
      let scale = 128;
      do {
        if (p >= to) throw new Error("truncated number in the embedded tree");
        b = bytes[p++];
        v += (b & 127) * scale;
        scale *= 128;
      } while (b >= 128);
      out[i] = v;
    }
    if (p !== to) throw new Error("unexpected bytes after the embedded numbers");
    return out;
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

  // meta: the writer's JSON; bytes: the decoded blob; namesText: the names' text.
  function decode(meta, bytes, namesText) {
    const n = meta.nodes;
    const sec = meta.sections;
    const childCount = readVarints(bytes, sec.children[0], sec.children[0] + sec.children[1], n, Uint32Array);
    const colorBytes = sec.colors[1] / n;
    let color;
    if (colorBytes === 1) {
      color = bytes.slice(sec.colors[0], sec.colors[0] + n);
    } else {
      color = new Uint16Array(n);
      for (let i = 0, p = sec.colors[0]; i < n; i++, p += 2) color[i] = bytes[p] | (bytes[p + 1] << 8);
    }

    // Parents, subtree ends and depths from the child counts in one pass.
    const parent = new Int32Array(n);
    const end = new Int32Array(n);
    const depth = new Int32Array(n);
    const stack = new Int32Array(n + 1);
    const left = new Uint32Array(n);
    let top = -1;
    let leaves = 0;
    for (let i = 0; i < n; i++) {
      if (top >= 0) {
        const p = stack[top];
        parent[i] = p;
        depth[i] = depth[p] + 1;
      } else {
        if (i > 0) throw new Error("the embedded tree has more than one root");
        parent[i] = -1;
      }
      if (childCount[i] > 0) {
        stack[++top] = i;
        left[i] = childCount[i];
      } else {
        leaves++;
        end[i] = i + 1;
        // Close every subtree that this leaf completes.
        while (top >= 0 && --left[stack[top]] === 0) end[stack[top--]] = i + 1;
      }
    }
    if (top >= 0) throw new Error("the embedded tree ends inside a subtree");

    let own;
    if (meta.weights === "varint") {
      own = readVarints(bytes, sec.weights[0], sec.weights[0] + sec.weights[1], leaves, Float64Array);
    } else {
      own = new Float64Array(leaves);
      const view = new DataView(bytes.buffer, bytes.byteOffset + sec.weights[0], leaves * 8);
      for (let i = 0; i < leaves; i++) own[i] = view.getFloat64(i * 8, true);
    }

    // Weights: the layout's (leaves floored) for angles, the input's own for people to read.
    const weight = new Float64Array(n);
    const shown = new Float64Array(n);
    for (let i = 0, leaf = 0; i < n; i++) {
      if (childCount[i] === 0) {
        const w = own[leaf++];
        shown[i] = w;
        weight[i] = w < LEAF_FLOOR ? LEAF_FLOOR : w;
      }
    }
    const maxBelow = new Int32Array(n); // the deepest level below a node, relative to it
    for (let i = n - 1; i >= 0; i--) {
      if (childCount[i] === 0) continue;
      let sum = 0;
      let total = 0;
      let deepest = 0;
      for (let c = i + 1; c < end[i]; c = end[c]) {
        sum += weight[c];
        total += shown[c];
        if (maxBelow[c] + 1 > deepest) deepest = maxBelow[c] + 1;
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
      if (childCount[i] === 0) continue;
      const delta = (a1[i] - a0[i]) / weight[i];
      let cursor = a0[i];
      for (let c = i + 1; c < end[i]; c = end[c]) {
        a0[c] = cursor;
        a1[c] = cursor + weight[c] * delta;
        cursor = weight[c] * delta + cursor;
      }
    }

    let maxDepth = 0;
    for (let i = 0; i < n; i++) if (depth[i] > maxDepth) maxDepth = depth[i];
    const names = new Names(namesText, n);
    return { n, parent, end, depth, childCount, color, weight, shown, a0, a1, maxBelow, maxDepth, names, name: (i) => names.get(i) };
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

  return { decodeBase64, readVarints, decode, pathOf, nodeOfPath };
})();

if (typeof module === "object" && module.exports) module.exports = PetalonData;
