// The page's embedded tree, decoded as the page decodes it, against the layout's own JSON output
// of the same input: the same nodes and names, the layout's weights and angles to the bit or to
// the precision of the stored polygons, and the input's own weights for people.
// Needs PETALON (the command) and WORK_DIR (a scratch folder) in the environment.
import test from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { execFileSync } from "node:child_process";
import * as D from "../../../engine/explorer/src/data.js";
import { joinPath } from "../../../engine/explorer/src/paths.js";
import { treeOf } from "../../../engine/explorer/src/input.js";

const petalon = process.env.PETALON;
const work = process.env.WORK_DIR;
fs.mkdirSync(work, { recursive: true });

function scriptText(html, id) {
  const m = html.match(new RegExp(`<script [^>]*id="${id}">([\\s\\S]*?)</script>`));
  assert.ok(m, `the page has no ${id}`);
  return m[1];
}

function pageTree(html) {
  const page = fs.readFileSync(html, "utf8");
  const meta = JSON.parse(scriptText(page, "petalon-meta"));
  return { page, meta, tree: D.decodeParts(meta, D.decodeBase64(scriptText(page, "petalon-data")), scriptText(page, "petalon-names")) };
}

function pageAndLayout(name, tree, args = []) {
  const input = path.join(work, name + ".json");
  fs.writeFileSync(input, JSON.stringify(tree));
  const html = path.join(work, name + ".html");
  const json = path.join(work, name + ".layout.json");
  execFileSync(petalon, [input, "-o", html, ...args]);
  execFileSync(petalon, [input, "-o", json, ...args]);
  // The data file, through a pipe as users may write it.
  const file = execFileSync(petalon, [input, "--format", "explorer-data", ...args], { maxBuffer: 1 << 28 });
  const { page, meta, tree: decoded } = pageTree(html);
  const fromFile = D.decodeDataFile(new Uint8Array(file.buffer, file.byteOffset, file.length));
  return { page, meta, tree: decoded, fromFile, layout: JSON.parse(fs.readFileSync(json, "utf8")).nodes };
}

// The layout's nodes by path, built from their parents.
function layoutByPath(nodes) {
  const byId = new Map(nodes.map((n) => [n.id, n]));
  const namesOf = (n) => (n.parent === null ? [n.name] : [...namesOf(byId.get(n.parent)), n.name]);
  return new Map(nodes.map((n) => [joinPath(namesOf(n)), n]));
}

const AWKWARD = {
  name: "root",
  children: [
    { name: "</script><!--", size: 3 },
    { name: "back\\slash", size: 0 },
    { name: "line\nfeed\r", size: 2.5 },
    { name: "Österreichische Bundesliga ⚽", children: [{ name: "a/b", size: 1e-9 }, { name: "", size: 7 }] },
    { name: "x", children: [{ name: "y", children: [{ name: "z", size: 1 }] }] },
  ],
};

function deterministicTree(count) {
  // A file-system-like tree: a node joins one of the last few folders.
  let seed = 7;
  const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
  const nodes = [{ name: "n0", children: [] }];
  for (let i = 1; i < count; i++) {
    const folders = nodes.filter((n) => n.children).slice(-8);
    const parent = folders[Math.floor(random() * folders.length)];
    const node = random() < 0.25 ? { name: "n" + i, children: [] } : { name: "n" + i, size: Math.round(Math.exp(random() * 12)) };
    parent.children.push(node);
    nodes.push(node);
  }
  for (const n of nodes) if (n.children && n.children.length === 0) n.size = 1, delete n.children;
  return nodes[0];
}

for (const [label, input, args] of [
  ["awkward names and weights", AWKWARD, []],
  ["a random tree of 3,000 nodes", deterministicTree(3000), []],
  ["rings of equal area", deterministicTree(300), ["--equal-area"]],
]) {
  test(`${label}: the page and the data file hold the layout's tree`, () => {
    const name = label.replace(/\W+/g, "-");
    const { page, meta, tree, fromFile, layout } = pageAndLayout(name, input, args);
    for (const key of ["parent", "end", "depth", "weight", "shown", "a0", "a1", "color", "palette", "equalArea", "legend"])
      assert.deepEqual(fromFile[key], tree[key], `the data file's ${key}`);
    assert.deepEqual(Array.from({ length: tree.n }, (_, i) => fromFile.name(i)), Array.from({ length: tree.n }, (_, i) => tree.name(i)));
    assert.equal(meta.equalArea, args.includes("--equal-area"));
    assert.equal((page.match(/<\/script/g) || []).length, 4, "no name closes a script element");
    assert.doesNotMatch(page, /\b(src|href)="(https?:)?\/\//, "nothing is fetched");
    const byPath = layoutByPath(layout);
    assert.equal(tree.n, layout.length);
    for (let i = 0; i < tree.n; i++) {
      const p = D.pathOf(tree, i);
      const node = byPath.get(p);
      assert.ok(node, `the layout has no node ${JSON.stringify(p)}`);
      assert.equal(D.nodeOfPath(tree, p), i, `the path ${JSON.stringify(p)} leads back to its node`);
      assert.equal(tree.weight[i], node.weight, `${p}: the layout's weight`);
      // The polygon starts on the inner arc at the sector's first angle (stored as float32).
      const [x, y] = node.polygon[0];
      let angle = Math.atan2(y, x);
      if (angle < tree.a0[i] - Math.PI) angle += 2 * Math.PI;
      assert.ok(Math.abs(angle - tree.a0[i]) < 1e-5, `${p}: starts at ${angle}, the page says ${tree.a0[i]}`);
    }
  });
}

test("people see the input's own weights, summed", () => {
  const { tree } = pageAndLayout("own-weights", AWKWARD);
  const shown = (p) => tree.shown[D.nodeOfPath(tree, p)];
  assert.equal(shown("root/back\\\\slash"), 0); // raised to 0.00001 for the layout only
  assert.equal(shown("root/line\nfeed\r"), 2.5);
  assert.equal(shown("root/Österreichische Bundesliga ⚽/a\\/b"), 1e-9);
  assert.equal(shown("root"), 3 + 0 + 2.5 + 1e-9 + 7 + 1);
  assert.equal(tree.name(D.nodeOfPath(tree, "root/Österreichische Bundesliga ⚽/a\\/b")), "a/b");
});

test("a single node", () => {
  const { tree, meta } = pageAndLayout("single", { name: "solo", size: 5 });
  assert.equal(meta.weights, "varint");
  assert.equal(tree.n, 1);
  assert.equal(D.pathOf(tree, 0), "solo");
  assert.equal(tree.shown[0], 5);
  assert.equal(tree.a1[0] - tree.a0[0], 2 * Math.PI);
});

// A tree with a text field of 15 values (more than the legend names) and a number field that
// some nodes lack, for the colours.
function fieldedTree() {
  const root = deterministicTree(800);
  let k = 0;
  const stack = [root];
  while (stack.length) {
    const node = stack.pop();
    k++;
    node.kind = "kind " + ((k * 7) % 15);
    if (k % 3) node.score = ((k * 37) % 101) - 20.5;
    if (node.children) stack.push(...node.children);
  }
  return root;
}

test("a nested object read in the page: the command's weights, angles and colours", () => {
  const input = fieldedTree();
  const json = path.join(work, "fielded.json");
  fs.writeFileSync(json, JSON.stringify(input));
  for (const colorBy of ["branch", "depth", "kind", "score", "size"]) {
    const html = path.join(work, `fielded-${colorBy}.html`);
    execFileSync(petalon, [json, "-o", html, "--color-by", colorBy]);
    const { tree: page } = pageTree(html);
    const mine = treeOf(input, { colorBy });
    for (const key of ["parent", "end", "weight", "shown", "a0", "a1"]) assert.deepEqual(mine[key], page[key], `${colorBy}: ${key}`);
    const fills = (t) => Array.from(t.color, (c) => t.palette[c]);
    assert.deepEqual(fills(mine), fills(page), `${colorBy}: the fills`);
    assert.deepEqual(mine.legend, page.legend, `${colorBy}: the legend`);
  }
});
