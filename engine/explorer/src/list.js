// The list beside the picture: the focused node's path (to read and copy) and its children by
// size, each a button that zooms, with its weight, its share and a bar. It is the screen
// reader's way through the tree and marks the selection the picture outlines.
import { formatShare } from "./geometry.js";
import { displayPathOf } from "./data.js";
import { weightText } from "./view.js";

const MAX_ROWS = 200; // the largest children; a line says how many more there are

// box: the <details> of the list; actions: zoom(node), select(node).
export function createList(box, actions) {
  const summary = box.querySelector("summary");
  const where = box.querySelector(".where");
  const list = box.querySelector("ol");
  let tree = null;
  const buttons = new Map(); // node -> its button
  let marked = null;

  function row(v, parent) {
    const li = document.createElement("li");
    const button = document.createElement("button");
    button.type = "button";
    const span = (className, text) => {
      const e = document.createElement("span");
      e.className = className;
      if (text !== undefined) e.textContent = text;
      return e;
    };
    const share = formatShare(tree.shown[v], tree.shown[parent]);
    const bar = span("bar");
    bar.setAttribute("aria-hidden", "true");
    const fill = span("fill");
    fill.style.width = Math.min(100, (100 * tree.shown[v]) / (tree.shown[parent] || 1)) + "%";
    bar.append(fill);
    button.append(span("name", tree.name(v) || "(unnamed)"), span("weight", weightText(tree, v)), span("share", share), bar);
    button.addEventListener("click", () => actions.zoom(v));
    button.addEventListener("focus", () => actions.select(v));
    buttons.set(v, button);
    li.append(button);
    return li;
  }

  function focused(node) {
    if (!tree) return;
    // The largest MAX_ROWS children by size, equal ones in the picture's order: kept sorted as
    // they come, so that a folder of a million files costs one pass, not a sort.
    const before = (a, b) => tree.shown[a] > tree.shown[b] || (tree.shown[a] === tree.shown[b] && a < b);
    const children = [];
    let count = 0;
    for (let c = node + 1; c < tree.end[node]; c = tree.end[c]) {
      count++;
      if (children.length === MAX_ROWS && !before(c, children[MAX_ROWS - 1])) continue;
      let [lo, hi] = [0, children.length];
      while (lo < hi) {
        const mid = (lo + hi) >> 1;
        if (before(c, children[mid])) hi = mid;
        else lo = mid + 1;
      }
      children.splice(lo, 0, c);
      if (children.length > MAX_ROWS) children.pop();
    }
    buttons.clear();
    marked = null;
    const name = tree.name(node) || "(unnamed)";
    summary.textContent = count === 0 ? name + " holds nothing" : name + ": " + (count === 1 ? "1 item" : count.toLocaleString("en-US") + " items") + " by size";
    where.textContent = displayPathOf(tree, node);
    list.setAttribute("aria-label", "Inside " + name + ", by size");
    const rows = children.map((v) => row(v, node));
    if (count > MAX_ROWS) {
      const li = document.createElement("li");
      li.className = "more";
      li.textContent = "and " + (count - MAX_ROWS).toLocaleString("en-US") + " smaller items";
      rows.push(li);
    }
    list.replaceChildren(...rows);
  }

  return {
    reset(next, node) {
      tree = next;
      focused(node);
    },
    focused,
    // Marks the selection's row, if it has one.
    selected(v) {
      if (marked) marked.removeAttribute("aria-current");
      marked = buttons.get(v) || null;
      if (marked) marked.setAttribute("aria-current", "true");
    },
  };
}
