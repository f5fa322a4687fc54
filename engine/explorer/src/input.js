// Trees given by a page: a nested object as d3 takes it ({ name, children, and a weight }), or
// columns as plotly takes them ({ ids, parents, names or labels, values }), read as the command
// reads them. Leaf weights come from a function given, a key given, or else the first of
// "size", "value" and "values" that any leaf has, else 1 a leaf; a node with children weighs
// what its leaves weigh.
import { LEAF_FLOOR } from "./constants.js";
import { Names, TREE, assemble, decodeDataFile } from "./data.js";
import { colourTree } from "./colours.js";
import { displayPath } from "./paths.js";

const WEIGHT_KEYS = ["size", "value", "values"];

function describe(value) {
  if (value === null) return "null";
  if (Array.isArray(value)) return "an array";
  if (typeof value === "string") return JSON.stringify(value.length > 40 ? value.slice(0, 40) + "\u2026" : value);
  return typeof value === "object" ? "an object" : String(value);
}

function nameOf(value, where, i) {
  if (value === undefined || value === null) return "";
  if (typeof value === "number") return String(value);
  throw new TypeError(where(i) + ": \"name\" is " + describe(value) + ", expected a string");
}

// A field's values per node in pre-order, as the colour rule takes them: numbers when every
// value present is one, else text; null when no node has one.
function fieldValues(values) {
  let any = false;
  let numbers = true;
  for (const v of values) {
    if (v === undefined || v === null) continue;
    any = true;
    if (typeof v !== "number") numbers = false;
  }
  if (!any) return null;
  if (numbers) return { numbers: Float64Array.from(values, (v) => (typeof v === "number" ? v : NaN)) };
  const text = (v) => (v === undefined || v === null ? "" : typeof v === "string" ? v : typeof v === "object" ? JSON.stringify(v) : String(v));
  return { texts: values.map(text) };
}

// Leaf weights: the values of the first of `keys` that a leaf has, checked, and what a reader
// of the picture must be told about them. `given` is the error when none has it, or null for
// a count of leaves then.
function chooseWeights(n, childCount, valueAt, keys, given, where) {
  const own = new Float64Array(n);
  let key = null;
  for (const k of keys) {
    for (let i = 0; i < n && key === null; i++) {
      if (childCount[i] === 0) {
        const v = valueAt(i, k);
        if (v !== undefined && v !== null) key = k;
      }
    }
    if (key !== null) break;
  }
  const warnings = [];
  if (key === null) {
    if (given) throw new Error(given);
    for (let i = 0; i < n; i++) if (childCount[i] === 0) own[i] = 1;
    return { own, key: "count", warnings };
  }
  let missing = 0;
  let low = 0;
  let inner = 0;
  let firstMissing = -1;
  let firstLow = -1;
  for (let i = 0; i < n; i++) {
    const v = valueAt(i, key);
    if (v === undefined || v === null) {
      if (childCount[i] === 0 && missing++ === 0) firstMissing = i;
      continue;
    }
    if (typeof v !== "number" || !Number.isFinite(v))
      throw new TypeError(where(i) + ": \"" + key + "\" is " + describe(v) + ", expected a finite number");
    if (childCount[i] > 0) {
      if (v !== 0) inner++;
      continue;
    }
    own[i] = v;
    if (v < LEAF_FLOOR && low++ === 0) firstLow = i;
  }
  if (missing > 0)
    warnings.push(where(firstMissing) + ": " + missing + " leaves without \"" + key + "\" weigh nothing (drawn at the floor of 0.00001)");
  if (low > 0)
    warnings.push(where(firstLow) + ": " + low + " leaves weigh less than the floor of 0.00001 and are drawn at it");
  if (inner > 0) warnings.push(inner + " nodes with children have a \"" + key + "\" of their own, left out: a node weighs what its leaves weigh");
  return { own, key, warnings };
}

// A nested object: every node an object with an optional "name" and "children" (an array).
export function readNested(root, { weightKey, weight } = {}) {
  if (root === null || typeof root !== "object" || Array.isArray(root)) throw new TypeError("the data is " + describe(root) + ", expected a nested object or columns");
  const objects = [];
  const parents = [];
  const childCounts = [];
  const names = [];
  const where = (i) => {
    const chain = [];
    for (let v = i; v >= 0; v = parents[v]) chain.push(names[v] ?? "");
    return displayPath(chain.reverse()) || "the root";
  };
  // Pre-order without recursion: trees may be deeper than the stack. `open` holds the objects
  // on the way down, so that a child that is its own ancestor is found.
  const open = new Set();
  const stack = [{ children: [root], next: 0, index: -1 }];
  while (stack.length > 0) {
    const top = stack[stack.length - 1];
    if (top.next === top.children.length) {
      stack.pop();
      if (top.index >= 0) open.delete(objects[top.index]);
      continue;
    }
    const node = top.children[top.next++];
    const i = objects.length;
    if (node === null || typeof node !== "object" || Array.isArray(node))
      throw new TypeError(where(top.index) + ": a child is " + describe(node) + ", expected an object");
    if (open.has(node)) throw new Error(where(top.index) + ": a child is one of its own ancestors: the data is not a tree");
    objects.push(node);
    parents.push(top.index);
    const name = node.name;
    names.push(typeof name === "string" ? name : "");
    if (typeof name !== "string") names[i] = nameOf(name, where, i);
    const children = node.children;
    if (children !== undefined && children !== null && !Array.isArray(children))
      throw new TypeError(where(i) + ": \"children\" is " + describe(children) + ", expected an array");
    const count = children ? children.length : 0;
    childCounts.push(count);
    if (count > 0) {
      open.add(node);
      stack.push({ children, next: 0, index: i });
    }
  }
  const n = objects.length;
  const childCount = Int32Array.from(childCounts);
  let chosen;
  if (typeof weight === "function") {
    chosen = chooseWeights(n, childCount, (i) => (childCount[i] === 0 ? weight(objects[i]) : undefined), ["weight"], "the weight function gives no leaf a number", where);
  } else if (weightKey) {
    chosen = chooseWeights(n, childCount, (i, k) => objects[i][k], [weightKey], "no leaf has the weight \"" + weightKey + "\"", where);
  } else {
    chosen = chooseWeights(n, childCount, (i, k) => objects[i][k], WEIGHT_KEYS, null, where);
  }
  return {
    n,
    childCount,
    own: chosen.own,
    names,
    weightKey: chosen.key,
    warnings: chosen.warnings,
    field: (key) => fieldValues(objects.map((o) => o[key])),
  };
}

function columnAt(columns, key, n) {
  const column = columns[key];
  if (column === undefined || column === null) return null;
  if (typeof column !== "object" || typeof column.length !== "number") throw new TypeError("the column \"" + key + "\" is not an array");
  if (column.length !== n) throw new Error("the column \"" + key + "\" has " + column.length + " rows, \"parents\" has " + n);
  return column;
}

const isTop = (p) => p === undefined || p === null || p === "";

// Columns: row k is a node with the id ids[k] (or its name), under the node whose id is
// parents[k] (none, null or "" for a top-level node). Several top-level nodes get one root
// above them, named rootName.
export function readColumns(columns, { rootName = "root" } = {}) {
  const parentsColumn = columns.parents;
  if (!parentsColumn || typeof parentsColumn.length !== "number") throw new TypeError("columns need \"parents\", an array");
  const rows = parentsColumn.length;
  const ids = columnAt(columns, "ids", rows);
  const nameColumn = columnAt(columns, "names", rows) ?? columnAt(columns, "labels", rows);
  const idColumn = ids ?? nameColumn;
  if (!idColumn) throw new Error("columns need \"ids\" or \"names\" beside \"parents\"");
  const valueColumn = columnAt(columns, "values", rows);
  const rowOf = new Map();
  for (let k = 0; k < rows; k++) {
    const id = String(idColumn[k]);
    if (rowOf.has(id)) throw new Error("row " + k + ": the id " + describe(id) + " is also row " + rowOf.get(id) + "'s");
    rowOf.set(id, k);
  }
  // The children of every row in order, as linked lists; -1 the top level.
  const first = new Int32Array(rows + 1).fill(-1);
  const last = new Int32Array(rows + 1).fill(-1);
  const next = new Int32Array(rows).fill(-1);
  const TOP = rows;
  for (let k = 0; k < rows; k++) {
    const p = parentsColumn[k];
    let up = TOP;
    if (!isTop(p)) {
      up = rowOf.get(String(p));
      if (up === undefined) throw new Error("row " + k + ": the parent " + describe(String(p)) + " is no row's id");
    }
    if (first[up] < 0) first[up] = k;
    else next[last[up]] = k;
    last[up] = k;
  }
  let tops = 0;
  for (let k = first[TOP]; k >= 0; k = next[k]) tops++;
  if (tops === 0) throw new Error(rows === 0 ? "the columns have no rows" : "no row is at the top (a row without a parent): the rows are not a tree");
  const joined = tops > 1; // a root of our own above them
  const n = rows + (joined ? 1 : 0);
  const order = new Int32Array(n); // pre-order position -> row, or TOP for our root
  const childCount = new Int32Array(n);
  let pos = 0;
  const visit = (row) => {
    order[pos] = row;
    for (let k = first[row]; k >= 0; k = next[k]) childCount[pos]++;
    return pos++;
  };
  // Pre-order without recursion: per open node, the next of its children to visit.
  const root = joined ? TOP : first[TOP];
  visit(root);
  const stack = [first[root]];
  while (stack.length > 0) {
    const row = stack[stack.length - 1];
    if (row < 0) {
      stack.pop();
      continue;
    }
    stack[stack.length - 1] = next[row];
    visit(row);
    stack.push(first[row]);
  }
  if (pos !== n) {
    const seen = new Uint8Array(rows);
    for (let i = 0; i < pos; i++) if (order[i] !== TOP) seen[order[i]] = 1;
    throw new Error("row " + seen.indexOf(0) + " is not below a top-level row: the rows are not a tree");
  }
  const names = Array.from(order, (row) => (row === TOP ? rootName : String((nameColumn ?? idColumn)[row] ?? "")));
  const where = (i) => "row " + order[i];
  const chosen = valueColumn
    ? chooseWeights(n, childCount, (i) => (order[i] === TOP ? undefined : valueColumn[order[i]]), ["values"], null, where)
    : chooseWeights(n, childCount, () => undefined, [], null, where);
  return {
    n,
    childCount,
    own: chosen.own,
    names,
    weightKey: chosen.key,
    warnings: chosen.warnings,
    field: (key) => {
      const column = columnAt(columns, key, rows);
      return column ? fieldValues(Array.from(order, (row) => (row === TOP ? undefined : column[row]))) : null;
    },
  };
}

function isColumns(data) {
  return data !== null && typeof data === "object" && !Array.isArray(data) && "parents" in data && !("children" in data);
}

// The tree of any data the explorer takes: an .explorer.bin file's bytes (ArrayBuffer or a
// typed array), a nested object or columns. Options: weightKey, weight, colorBy, rootName.
export function treeOf(data, options = {}) {
  if (data && data[TREE]) return data;
  if (data instanceof ArrayBuffer) return decodeDataFile(new Uint8Array(data));
  if (ArrayBuffer.isView(data)) return decodeDataFile(new Uint8Array(data.buffer, data.byteOffset, data.byteLength));
  const input = isColumns(data) ? readColumns(data, options) : readNested(data, options);
  const tree = assemble(input.n, input.childCount, input.own, Names.of(input.names));
  const field = (key) => {
    if (key === input.weightKey) return { numbers: tree.weight };
    if (key === "name") return { texts: input.names };
    return input.field(key);
  };
  const colours = colourTree(tree, options.colorBy, field);
  return Object.assign(tree, colours, {
    fromDirectory: false,
    equalArea: true,
    title: "",
    weightKey: input.weightKey,
    warnings: input.warnings,
  });
}
