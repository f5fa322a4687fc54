// Trees given by a page (nested objects as d3 takes them, columns as plotly takes them) and the
// paths that name their nodes, in Node's test runner.
import test from "node:test";
import assert from "node:assert/strict";
import { treeOf } from "../../../engine/explorer/src/input.js";
import { pathOf, nodeOfPath } from "../../../engine/explorer/src/data.js";
import { joinPath, splitPath, fragmentOf, namesOfFragment } from "../../../engine/explorer/src/paths.js";

const names = (tree) => Array.from({ length: tree.n }, (_, i) => tree.name(i));
const leafWeights = (tree) => Array.from(tree.shown).filter((_, i) => tree.end[i] === i + 1);

test("paths: a name's / and \\ are escaped, every path names one node, links encode names one by one", () => {
  const cases = [
    // [names, path, fragment]
    [["home", "docs"], "home/docs", "home/docs"],
    [["net", "TCP/IP"], "net/TCP\\/IP", "net/TCP%2FIP"],
    [["/", "usr"], "\\//usr", "%2F/usr"],
    [["a\\b", "c"], "a\\\\b/c", "a%5Cb/c"],
    [["", ""], "/", "/"],
    [["n/a", "100%"], "n\\/a/100%", "n%2Fa/100%25"],
    [["\\/"], "\\\\\\/", "%5C%2F"],
  ];
  for (const [parts, path, fragment] of cases) {
    assert.equal(joinPath(parts), path);
    assert.deepEqual(splitPath(path), parts);
    assert.equal(fragmentOf(parts), fragment);
    assert.deepEqual(namesOfFragment(fragment), parts);
  }
  for (const bad of ["a\\", "a\\b", "\\n"]) assert.equal(splitPath(bad), null, bad);
  assert.equal(namesOfFragment("%E0%A4%A"), null);

  // Siblings "a/b" and "a" with a child "b": each path leads to its own node.
  const tree = treeOf({ name: "r", children: [{ name: "a/b", size: 1 }, { name: "a", children: [{ name: "b", size: 2 }] }] });
  assert.equal(tree.shown[nodeOfPath(tree, "r/a\\/b")], 1);
  assert.equal(tree.shown[nodeOfPath(tree, "r/a/b")], 2);
  for (let i = 0; i < tree.n; i++) assert.equal(nodeOfPath(tree, pathOf(tree, i)), i);
  for (const missing of ["r/a\\/", "r/a/b/c", "x", "r/a\\b"]) assert.equal(nodeOfPath(tree, missing), -1, missing);
});

test("nested objects: the weight is a function, a key given, or size, then value, then values", () => {
  const leaves = (a, b) => ({ name: "r", children: [{ name: "x", ...a }, { name: "y", ...b }] });
  const cases = [
    // [data, options, weight key, leaf weights, warnings]
    [leaves({ size: 3 }, { size: 4 }), {}, "size", [3, 4], 0],
    [leaves({ value: 3 }, { size: 4, value: 9 }), {}, "size", [0, 4], 1], // the first key any leaf has
    [leaves({ value: 3 }, { values: 5 }), {}, "value", [3, 0], 1],
    [leaves({ values: 2 }, { values: 5 }), {}, "values", [2, 5], 0],
    [leaves({ bytes: 2 }, {}), {}, "count", [1, 1], 0],
    [leaves({ bytes: 2, size: 9 }, { bytes: 5 }), { weightKey: "bytes" }, "bytes", [2, 5], 0],
    [leaves({ w: 2 }, { w: 0 }), { weight: (d) => d.w * 10 }, "weight", [20, 0], 1],
    [leaves({ size: null }, { size: 4 }), {}, "size", [0, 4], 1],
  ];
  for (const [data, options, key, weights, warnings] of cases) {
    const tree = treeOf(data, options);
    assert.equal(tree.weightKey, key, JSON.stringify(data));
    assert.deepEqual(leafWeights(tree), weights, JSON.stringify(data));
    assert.equal(tree.warnings.length, warnings, tree.warnings.join("; "));
  }
  // A node with children weighs what its leaves weigh, whatever it says of itself.
  const inner = treeOf({ name: "r", size: 100, children: [{ name: "a", size: 1 }, { name: "b", size: 2 }] });
  assert.equal(inner.shown[0], 3);
  assert.match(inner.warnings.join(), /nodes with children have a "size" of their own/);
  // Names as they are, also those that hold what separates or escapes names elsewhere.
  const odd = ["line\nfeed", "back\\slash", "a/b", "<\0>", "", 2024];
  assert.deepEqual(names(treeOf({ name: "r", children: odd.map((name) => ({ name, size: 1 })) })), ["r", ...odd.map(String)]);
  // Deeper than any stack: read without recursion.
  let chain = { name: "n0", size: 1 };
  for (let i = 1; i < 20000; i++) chain = { name: "n" + i, children: [chain] };
  assert.equal(treeOf(chain).maxDepth, 19999);
});

test("nested objects that are no tree, or say what they cannot mean, are refused with the place", () => {
  const looped = { name: "r", children: [{ name: "a", children: [] }] };
  looped.children[0].children.push(looped);
  const cases = [
    [{ name: "r", children: [{ name: "a", size: "12" }] }, /r\/a: "size" is "12", expected a finite number/],
    [{ name: "r", children: [{ name: "a", size: Infinity }] }, /r\/a: "size" is Infinity/],
    [{ name: "r", children: { name: "a" } }, /r: "children" is an object, expected an array/],
    [{ name: "r", children: [{ name: "a", children: [3] }] }, /r\/a: a child is 3, expected an object/],
    [{ name: { first: "r" } }, /"name" is an object, expected a string/],
    [looped, /r\/a: a child is one of its own ancestors/],
    [[{ name: "r" }], /the data is an array/],
    [{ name: "r", children: [{ name: "a", n: 1 }] }, /no leaf has the weight "size"/, { weightKey: "size" }],
    [{ name: "r", children: [{ name: "a" }] }, /the weight function gives no leaf a number/, { weight: () => undefined }],
  ];
  for (const [data, message, options] of cases) assert.throws(() => treeOf(data, options), message);
});

test("columns as plotly takes them: ids, parents, names or labels, values", () => {
  const tree = treeOf({
    ids: ["world", "eu", "fr", "de", "as", "jp"],
    parents: ["", "world", "eu", "eu", "world", "as"],
    labels: ["World", "Europe", "France", "Germany", "Asia", "Japan"],
    values: [0, 50, 67, 83, 0, 125],
  });
  assert.deepEqual(names(tree), ["World", "Europe", "France", "Germany", "Asia", "Japan"]);
  assert.deepEqual(Array.from(tree.shown), [275, 150, 67, 83, 125, 125]);
  assert.equal(tree.warnings.length, 1, "Europe's own 50 is left out, and said so");
  assert.equal(pathOf(tree, 5), "World/Asia/Japan");

  // Names as ids; several top-level rows under one root; rows in any order; no values: a count.
  const joined = treeOf({ names: ["b", "a", "c", "x"], parents: ["a", null, "a", undefined] }, { rootName: "all" });
  assert.deepEqual(names(joined), ["all", "a", "b", "c", "x"]);
  assert.deepEqual(Array.from(joined.shown), [3, 2, 1, 1, 1]);

  const cases = [
    [{ ids: ["a", "a"], parents: ["", "a"] }, /row 1: the id "a" is also row 0's/],
    [{ ids: ["a", "b"], parents: ["", "z"] }, /row 1: the parent "z" is no row's id/],
    [{ ids: ["a", "b", "c"], parents: ["", "c", "b"] }, /row 1 is not below a top-level row/],
    [{ ids: ["a", "b"], parents: ["b", "a"] }, /no row is at the top/],
    [{ ids: ["a", "b"], parents: [""] }, /the column "ids" has 2 rows, "parents" has 1/],
    [{ ids: ["a", "b"], parents: ["", "a"], values: [0, "7"] }, /row 1: "values" is "7"/],
    [{ parents: ["", "a"] }, /columns need "ids" or "names"/],
    [{ ids: [], parents: [] }, /the columns have no rows/],
  ];
  for (const [data, message] of cases) assert.throws(() => treeOf(data), message);
});

test("search: case and accents fold, a name that is the query whole comes first", () => {
  const tree = treeOf({
    name: "r",
    children: ["a.doc", "Résumé.doc", "docs", "DOC", "x\\doc", "line\nfeed doc", "other"].map((name) => ({ name, size: 1 })),
  });
  const found = (query) => tree.names.search(query).map((i) => tree.name(i));
  assert.deepEqual(found("doc"), ["DOC", "a.doc", "Résumé.doc", "docs", "x\\doc", "line\nfeed doc"]);
  assert.deepEqual(found("resume"), ["Résumé.doc"]);
  assert.deepEqual(found("RÉSUMÉ"), ["Résumé.doc"]);
  assert.deepEqual(found("\\d"), ["x\\doc"]);
  assert.deepEqual(found("nothing"), []);
});
