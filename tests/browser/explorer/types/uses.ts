// Uses every part of the package's API as a page would; compiles with tsc --strict.
import { createExplorer, joinPath, splitPath, PetalonSunburst } from "petalon-explorer";
import type { Columns, NestedNode, NodeDetail, SectorGeometry } from "petalon-explorer";

const tree: NestedNode = { name: "root", children: [{ name: "a", size: 1, kind: "doc" }, { name: "b", children: [] }] };
const element = document.querySelector("petalon-sunburst");
if (element) {
  element.data = tree;
  element.weight = (node) => (typeof node.bytes === "number" ? node.bytes : null);
  element.src = "tree.explorer.bin";
  element.setAttribute("color-by", "kind");
  element.addEventListener("petalon-focus", (e) => console.log(e.detail.path, e.detail.weight.toFixed(0)));
  element.addEventListener("petalon-hover", (e) => {
    if (e.detail.path !== null && e.detail.weight !== null) console.log(e.detail.path.length + e.detail.weight);
  });
  element.addEventListener("petalon-error", (e) => console.log(e.detail.message));
  const zoomed: Promise<void> = element.focus(joinPath(["root", "a/b"]));
  zoomed.then(() => element.current()?.toUpperCase());
  element.focus(); // the keyboard focus
  element.focus({ preventScroll: true });
  const at: string | null = element.nodeAt(10, 20);
  const drawn: SectorGeometry | null = element.sector("root/a");
  console.log(at, drawn?.startAngle, element.ready);
  fetch("tree.explorer.bin")
    .then((r) => r.arrayBuffer())
    .then((bytes) => (element.data = bytes));
}
document.addEventListener("petalon-focus", (e) => console.log(e.detail.path));

const columns: Columns = { ids: ["a", "b"], parents: ["", "a"], names: ["A", "B"], values: [0, 3] };
const canvas = document.createElement("canvas");
const explorer = createExplorer(canvas, columns, {
  colorBy: "depth",
  minFont: 9,
  levels: 3,
  theme: "dark",
  onFocus: (d: NodeDetail) => console.log(d.path),
  onHover: (d) => console.log(d.path ?? "none"),
});
explorer.focus("A/B").then(() => explorer.current().toUpperCase());
createExplorer(canvas, new Uint8Array(8), { weightKey: "bytes" });
const names: string[] | null = splitPath("a\\/b/c");
const made: PetalonSunburst = new PetalonSunburst();
console.log(names, made.tagName, explorer.nodeAt(1, 2));
explorer.destroy();
