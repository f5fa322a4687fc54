// petalon-explorer: a sunburst that zooms through a million sectors, for web pages. Importing
// it defines <petalon-sunburst>; createExplorer draws into a canvas of your own.
import { pathOf } from "./data.js";
import { treeOf } from "./input.js";
import { createView } from "./view.js";

export { PetalonSunburst } from "./element.js";
export { joinPath, splitPath } from "./paths.js";

// Draws `data` (a nested object, columns, or an .explorer.bin file's bytes) into `canvas`,
// which keeps its size from the page's layout; the picture follows it. Options: weightKey,
// weight, colorBy, rootName (how the data is read), minFont, levels, theme (how it is drawn),
// onFocus and onHover ({ path, weight } each, path and weight null when the pointer leaves
// every sector). Throws for data it cannot read.
export function createExplorer(canvas, data, options = {}) {
  if (!canvas || typeof canvas.getContext !== "function") throw new TypeError("createExplorer needs a canvas to draw into");
  const tree = treeOf(data, options);
  for (const warning of tree.warnings) console.warn("petalon-explorer: " + warning);
  const detail = (node) => (node < 0 ? { path: null, weight: null } : { path: pathOf(tree, node), weight: tree.shown[node] });
  let hovered = -1;
  const view = createView(
    canvas,
    tree,
    { minFont: options.minFont, levels: options.levels, theme: options.theme },
    {
      onFocus: (node) => options.onFocus?.(detail(node)),
      onHover: (node) => {
        if (node === hovered) return;
        hovered = node;
        options.onHover?.(detail(node));
      },
    },
  );
  view.start();
  return {
    focus: (path) => view.focusPath(path),
    current: () => pathOf(tree, view.focused()),
    nodeAt(clientX, clientY) {
      const v = view.nodeAt(clientX, clientY);
      return v < 0 ? null : pathOf(tree, v);
    },
    sector: (path) => view.sectorAt(String(path)),
    destroy: () => view.destroy(),
  };
}
