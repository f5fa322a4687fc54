// Misuses the package's API, one mistake a line marked "error": tsc must refuse each of them.
import { createExplorer, joinPath } from "petalon-explorer";

const element = document.createElement("petalon-sunburst");
const canvas = document.createElement("canvas");
element.focus(42); // error: a path is a string
element.data = "tree.json"; // error: a file name is no data
element.weight = (node) => node.name; // error: a weight is a number
element.addEventListener("petalon-focus", (e) => e.detail.weight.toUpperCase()); // error: the weight is a number
const path: string = element.nodeAt(1, 2); // error: no sector may be there
createExplorer(canvas); // error: no data
createExplorer(document.createElement("div"), { name: "r" }); // error: not a canvas
createExplorer(canvas, { name: "r" }, { theme: "blue" }); // error: no such theme
createExplorer(canvas, { parents: ["", "a"] }).focus(["a", "b"]); // error: a path, not names
joinPath("a/b"); // error: names, not a path
console.log(path);
