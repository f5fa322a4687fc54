// The tree the explorer draws: flat arrays indexed by pre-order position, made from what the
// command writes (its page's embedded data or an .explorer.bin file), from a nested object as
// d3 takes it, or from columns as plotly takes them.
//
// The command's data: a meta object (JSON), a blob and the names. The blob holds, in pre-order
// and little-endian: each node's number of children (unsigned LEB128), its colour (an index
// into meta.palette, 1 or 2 bytes), and each leaf's own weight (unsigned LEB128 when every
// weight is a whole number, else float64). The names are one text, one per line, with "\"
// escapes for backslash (\b), line feed (\n), carriage return (\r), "<" (\l) and NUL (\0). An
// .explorer.bin file is the line "petalon-explorer-data", the meta on one line, the blob, then
// the names to its end.
//
// Inner weights, angles and depths are derived here exactly as the layout derives them: leaves
// raised to at least the floor, inner nodes the sum of their children in order, each child's
// angle its weight times its parent's angle per weight.
import { LEAF_FLOOR, ROOT_FROM, ROOT_TO } from "./constants.js";
import { joinPath, splitPath, displayPath } from "./paths.js";

export const DATA_FILE_MAGIC = "petalon-explorer-data";
// Marks a tree made here, which the explorer takes as it is.
export const TREE = Symbol("petalon tree");

export function decodeBase64(text) {
  if (typeof Uint8Array.fromBase64 === "function") return Uint8Array.fromBase64(text.trim());
  const binary = atob(text.trim());
  const n = binary.length;
  const bytes = new Uint8Array(n);
  for (let i = 0; i < n; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

const LINE_ESCAPES = { b: "\\", n: "\n", r: "\r", l: "<", 0: "\0" };
const LINE_ESCAPED = { "\\": "\\b", "\n": "\\n", "\r": "\\r", "<": "\\l", "\0": "\\0" };

function unescapeNameLine(s) {
  return s.replace(/\\(.)/g, (_, c) => LINE_ESCAPES[c] ?? c);
}

function escapeNameLine(s) {
  return s.replace(/[\\\n\r<\0]/g, (c) => LINE_ESCAPED[c]);
}

// Where each line of a text starts, with one more entry one past the end (as if the text
// ended with a line feed).
function lineStarts(text, count) {
  const starts = new Int32Array(count + 1);
  let line = 1;
  for (let p = text.indexOf("\n"); p >= 0 && line <= count; p = text.indexOf("\n", p + 1)) starts[line++] = p + 1;
  if (line === count) starts[line++] = text.length + 1;
  if (line !== count + 1 || starts[count] !== text.length + 1)
    throw new Error("the names do not match the " + count + " nodes");
  return starts;
}

// The names, cut from their text only when asked for: splitting a million of them up front
// would cost more than everything else the first picture needs.
export class Names {
  constructor(text, count) {
    this.text = text;
    this.starts = count > 0 ? lineStarts(text, count) : new Int32Array(1);
    this.escaped = text.indexOf("\\") >= 0;
  }
  // From an array of names: joined as they are when none holds a backslash or a line feed
  // (escaping a million names would cost more than the rest of the tree).
  static of(names) {
    const plain = names.join("\n");
    if (plain.indexOf("\\") < 0) {
      try {
        return new Names(plain, names.length);
      } catch {
        // a name holds a line feed
      }
    }
    return new Names(names.map(escapeNameLine).join("\n"), names.length);
  }
  get(i) {
    const s = this.text.slice(this.starts[i], this.starts[i + 1] - 1);
    return this.escaped ? unescapeNameLine(s) : s;
  }
  // The nodes whose name holds `query` (case as given: the caller lowers both), in order.
  // The names holding query, case and accents folded ("cafe" finds "Café"); those that are
  // the query whole come first, the others in the tree's order.
  search(query) {
    const found = [];
    if (!this.lower) {
      this.lower = foldText(this.text);
      // Folding may change lengths: the lines of the folded text are counted anew.
      this.lowerStarts = this.lower.length === this.text.length ? this.starts : lineStarts(this.lower, this.starts.length - 1);
    }
    const folded = foldText(query);
    const needle = this.escaped ? escapeNameLine(folded) : folded;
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
      if (!this.escaped || foldText(this.get(lo)).includes(folded)) found.push(lo);
      line = lo + 1;
      if (line >= starts.length - 1) break;
      p = this.lower.indexOf(needle, starts[line]);
    }
    const whole = found.filter((i) => foldText(this.get(i)) === folded);
    return whole.length === 0 ? found : whole.concat(found.filter((i) => foldText(this.get(i)) !== folded));
  }
}

// Text as search compares it: lower case, without accents (marks of decomposed letters).
export function foldText(text) {
  return text.normalize("NFD").replace(/\p{M}/gu, "").toLowerCase();
}

// The blob's own reader: unsigned LEB128 numbers (up to 2^53) one after another, and the
// leaf weights (LEB128 or float64) likewise.
class Reader {
  constructor(bytes, [from, length]) {
    if (!(from >= 0 && length >= 0 && from + length <= bytes.length)) throw new Error("a section lies outside the data");
    this.bytes = bytes;
    this.p = from;
    this.to = from + length;
    this.view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  }
  varint() {
    const bytes = this.bytes;
    if (this.p >= this.to) throw new Error("the data's numbers end before its nodes");
    let b = bytes[this.p++];
    if (b < 128) return b;
    let v = b & 127;
    let scale = 128;
    do {
      if (this.p >= this.to) throw new Error("truncated number in the data");
      b = bytes[this.p++];
      v += (b & 127) * scale;
      scale *= 128;
    } while (b >= 128);
    return v;
  }
  float64() {
    if (this.p + 8 > this.to) throw new Error("the data's weights end before its leaves");
    const v = this.view.getFloat64(this.p, true);
    this.p += 8;
    return v;
  }
  finish() {
    if (this.p !== this.to) throw new Error("the data's numbers do not match its nodes");
  }
}

// The tree from its nodes in pre-order: how many children each has, each leaf's own weight
// (for people; the layout's is raised to the floor) and the names. Three passes: down
// (structure), up (sums), down (angles).
export function assemble(n, childCount, own, names) {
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
      if (i > 0) throw new Error("the data has more than one root");
      parent[i] = -1;
    }
    const children = childCount[i];
    if (children > 0) {
      stack[++top] = i;
      left[i] = children;
      continue;
    }
    leaf[i] = 1;
    const w = own[i];
    shown[i] = w;
    weight[i] = w < LEAF_FLOOR || w !== w ? LEAF_FLOOR : w;
    end[i] = i + 1;
    // Close every subtree that this leaf completes.
    while (top >= 0 && --left[stack[top]] === 0) end[stack[top--]] = i + 1;
  }
  if (top >= 0) throw new Error("the data ends inside a subtree");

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
  return { [TREE]: true, n, parent, end, depth, weight, shown, a0, a1, maxBelow, maxDepth, names, name: (i) => names.get(i), warnings: [] };
}

// The command's data: meta (its JSON, parsed), the blob's bytes and the names' text. The tree
// carries the command's colours and what the page shows as the command chose it.
export function decodeParts(meta, bytes, namesText) {
  if (!meta || meta.format !== 1 || !meta.sections) throw new Error("not explorer data of a format this explorer reads");
  const n = meta.nodes;
  const sec = meta.sections;
  const colorBytes = n > 0 ? sec.colors[1] / n : 1;
  let color;
  if (colorBytes === 1) {
    color = bytes.slice(sec.colors[0], sec.colors[0] + n);
  } else if (colorBytes === 2) {
    color = new Uint16Array(n);
    for (let i = 0, p = sec.colors[0]; i < n; i++, p += 2) color[i] = bytes[p] | (bytes[p + 1] << 8);
  } else {
    throw new Error("the data's colours do not match its nodes");
  }
  const counts = new Reader(bytes, sec.children);
  const weights = new Reader(bytes, sec.weights);
  const whole = meta.weights === "varint";
  const childCount = new Int32Array(n);
  const own = new Float64Array(n);
  for (let i = 0; i < n; i++) {
    const c = counts.varint();
    childCount[i] = c;
    if (c === 0) own[i] = whole ? weights.varint() : weights.float64();
  }
  counts.finish();
  weights.finish();
  const tree = assemble(n, childCount, own, new Names(namesText, n));
  for (let i = 0; i < n; i++) if (color[i] >= meta.palette.length) throw new Error("a colour the data's palette lacks");
  return Object.assign(tree, {
    color,
    palette: meta.palette,
    legend: meta.legend || null,
    fromDirectory: Boolean(meta.fromDirectory),
    // What the weights count: { bytes per unit, decimal units }, or null for plain numbers.
    unit: meta.unit && meta.unit.bytes > 0 ? meta.unit : meta.fromDirectory ? { bytes: 1, decimal: false } : null,
    equalArea: meta.equalArea !== false,
    minFont: meta.minFont,
    title: meta.title || "",
    theme: meta.theme === "dark" || meta.theme === "light" ? meta.theme : null, // the page's first theme
  });
}

// An .explorer.bin file's bytes.
export function decodeDataFile(bytes) {
  const text = new TextDecoder();
  const header = DATA_FILE_MAGIC + "\n";
  const magic = text.decode(bytes.subarray(0, header.length));
  if (magic !== header) throw new Error("not an explorer data file (written by petalon --format explorer-data)");
  const metaEnd = bytes.indexOf(10, header.length);
  if (metaEnd < 0) throw new Error("the explorer data file ends in its header");
  let meta;
  try {
    meta = JSON.parse(text.decode(bytes.subarray(header.length, metaEnd)));
  } catch {
    throw new Error("the explorer data file's header is not JSON");
  }
  const blob = bytes.subarray(metaEnd + 1);
  let blobEnd = 0;
  for (const [from, length] of Object.values(meta.sections || {})) blobEnd = Math.max(blobEnd, from + length);
  if (blobEnd > blob.length) throw new Error("the explorer data file is cut short");
  return decodeParts(meta, blob, text.decode(blob.subarray(blobEnd)));
}

// The names from the root down to node i.
export function namesOf(tree, i) {
  const names = [];
  for (let v = i; v >= 0; v = tree.parent[v]) names.push(tree.name(v));
  return names.reverse();
}

export function pathOf(tree, i) {
  return joinPath(namesOf(tree, i));
}

export function displayPathOf(tree, i) {
  return displayPath(namesOf(tree, i));
}

// The node these names lead to from the root, or -1; names are matched exactly.
export function nodeOfNames(tree, names) {
  const { node, whole } = nearestOfNames(tree, names);
  return whole ? node : -1;
}

// The deepest node these names lead to from the root, all the way or not (-1 when not even the
// root's name is theirs): a link to a node that is gone opens at what is left of its way.
export function nearestOfNames(tree, names) {
  if (tree.n === 0 || !names || names.length === 0 || names[0] !== tree.name(0)) return { node: -1, whole: false };
  let v = 0;
  for (let k = 1; k < names.length; k++) {
    let found = -1;
    for (let c = v + 1; c < tree.end[v]; c = tree.end[c]) {
      if (tree.name(c) === names[k]) {
        found = c;
        break;
      }
    }
    if (found < 0) return { node: v, whole: false };
    v = found;
  }
  return { node: v, whole: true };
}

export function nodeOfPath(tree, path) {
  return nodeOfNames(tree, splitPath(path));
}
