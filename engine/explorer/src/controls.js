// The element's controls above the picture: the breadcrumb (the way down, each part a way back
// up) and the search (matching names stay bright, the rest fades; Enter goes to each match in
// turn, selected in its parent's view, and Shift+Enter back).
import { ELLIPSIS } from "./constants.js";

const MAX_CRUMBS = 12;

// parts: the element's header, crumbs (its <ol>), search and matches; viewOf() the current view.
// onMatch(match, view): shows a match in the view of that node, selected.
export function createControls(parts, viewOf, onMatch) {
  let tree = null;
  let matchList = [];
  let matchCursor = -1;

  function focused(node) {
    if (!tree) return;
    const chain = [];
    for (let v = node; v >= 0; v = tree.parent[v]) chain.push(v);
    chain.reverse();
    let shown = chain;
    if (chain.length > MAX_CRUMBS) {
      // A very deep focus: the first few and the last levels, with the levels between elided.
      shown = chain.slice(0, 3).concat([-1], chain.slice(chain.length - (MAX_CRUMBS - 4)));
    }
    const items = shown.map((v) => {
      const li = document.createElement("li");
      if (v < 0) {
        li.textContent = ELLIPSIS;
        li.title = chain.length - 3 - (MAX_CRUMBS - 4) + " levels";
        return li;
      }
      const button = document.createElement("button");
      button.type = "button";
      button.textContent = tree.name(v) || "(unnamed)";
      if (v === node) button.setAttribute("aria-current", "location");
      button.addEventListener("click", () => viewOf()?.zoomTo(v));
      li.appendChild(button);
      return li;
    });
    parts.crumbs.replaceChildren(...items);
  }

  function runSearch() {
    const view = viewOf();
    const query = parts.search.value.trim();
    matchCursor = -1;
    if (!query || !tree || !view) {
      matchList = [];
      parts.matches.textContent = "";
      if (view) view.setMatches(null);
      return;
    }
    const list = tree.names.search(query);
    const flags = new Uint8Array(tree.n);
    for (const i of list) {
      flags[i] = 1;
      for (let p = tree.parent[i]; p >= 0 && flags[p] === 0; p = tree.parent[p]) flags[p] = 2;
    }
    matchList = list;
    parts.matches.textContent = list.length === 1 ? "1 match" : list.length.toLocaleString("en-US") + " matches";
    view.setMatches(flags);
  }

  // A match is shown in its parent's view, selected: it keeps its neighbours around it, where
  // zooming into a leaf would fill the view with it alone.
  function nextMatch(step) {
    if (matchList.length === 0) return;
    matchCursor = matchCursor < 0 && step < 0 ? matchList.length - 1 : (matchCursor + step + matchList.length) % matchList.length;
    parts.matches.textContent = matchCursor + 1 + " of " + matchList.length.toLocaleString("en-US");
    const match = matchList[matchCursor];
    const parent = tree.parent[match];
    if (onMatch) onMatch(match, parent >= 0 ? parent : match);
    else viewOf()?.zoomTo(parent >= 0 ? parent : match, match);
  }

  parts.search.addEventListener("input", runSearch);
  parts.search.addEventListener("keydown", (event) => {
    if (event.key === "Enter") {
      event.preventDefault();
      nextMatch(event.shiftKey ? -1 : 1);
    } else if (event.key === "Escape" && !parts.search.value) {
      event.preventDefault();
      parts.search.blur();
      viewOf()?.up();
    }
  });

  return {
    // A new tree: the breadcrumb at its root, the search run again.
    reset(next) {
      tree = next;
      focused(viewOf()?.focused() ?? 0);
      runSearch();
    },
    focused,
  };
}
