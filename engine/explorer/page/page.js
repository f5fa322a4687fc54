// The command's explorer page: one <petalon-sunburst> filling the window, given the tree the
// command embedded. The page keeps the focus in its address (each name percent-encoded on its
// own, so a "/" in a name is "%2F", joined by "/"), so that a reload or a shared link opens at
// the same place, or at the nearest node of its way that there is, said so; every zoom is an
// entry of the history, so Back and Forward go up and down; Escape anywhere goes up;
// window.petalon is the element's methods, for scripts and tests:
//   focus(path)    zooms to that node; a promise settled when the movement ends, rejected for
//                  a path no node has
//   current()      the focused node's path
//   nodeAt(x, y)   the path of the sector drawn under the page point (clientX, clientY), or null
//   sector(path)   where that node is drawn now: { x, y } (the rings' centre in client pixels),
//                  innerRadius, outerRadius (CSS pixels), startAngle, endAngle (radians,
//                  clockwise from the positive x axis), or null when it is not drawn
// A path is the names from the root down joined by "/", a name's own "/" written "\/" and
// its "\" written "\\".
// Built after the explorer's module, in the same script: it reads the module's own names.
import { noticeOfElement, viewOfElement } from "../src/element.js";
import { decodeBase64, decodeParts, displayPathOf, namesOf, nearestOfNames } from "../src/data.js";
import { displayPath, fragmentOf, namesOfFragment } from "../src/paths.js";

const element = document.querySelector("petalon-sunburst");
const embedded = (id) => document.getElementById(id).textContent;
const tree = decodeParts(JSON.parse(embedded("petalon-meta")), decodeBase64(embedded("petalon-data")), embedded("petalon-names"));
document.title = tree.title || tree.name(0) || "Sunburst";
document.getElementById("title").textContent = document.title;

// The node the address names, or the nearest one of its way, said so.
function nodeOfAddress() {
  if (location.hash.length <= 1) return 0;
  const names = namesOfFragment(location.hash.slice(1));
  const { node, whole } = nearestOfNames(tree, names);
  if (!whole) {
    const asked = names ? displayPath(names) : location.hash.slice(1);
    const shown = node >= 0 ? node : 0;
    noticeOfElement.get(element)("No node has the path " + asked + "; showing " + displayPathOf(tree, shown) + ".");
    return shown;
  }
  return node;
}

const hashOf = (v) => (v === 0 ? "" : "#" + fragmentOf(namesOf(tree, v)));
const urlOf = (hash) => hash || location.pathname + location.search;

// A page shown in an <iframe srcdoc> (a notebook's output) has no address of its own: its
// history takes no URL but about:srcdoc, and the one relative fragments resolve to is the parent's.
const keepsAddress = location.href !== "about:srcdoc";

// A zoom of the user's is a new entry; one that follows the address (Back, Forward, a link)
// leaves the history as it is; the first view corrects an address that named no node.
let first = true;
element.addEventListener("petalon-focus", () => {
  if (!keepsAddress) return;
  const hash = hashOf(viewOfElement.get(element).focused());
  if (location.hash === hash) return;
  if (first) history.replaceState(null, "", urlOf(hash));
  else history.pushState(null, "", urlOf(hash));
});

if (tree.theme && !element.hasAttribute("theme")) element.setAttribute("theme", tree.theme);
element.data = tree;
const view = viewOfElement.get(element);
const start = nodeOfAddress();
if (start !== 0) view.jump(start);
else if (keepsAddress && location.hash.length > 1) history.replaceState(null, "", urlOf(""));
first = false;

function followAddress() {
  const v = nodeOfAddress();
  if (v !== view.focused()) view.zoomTo(v);
  const hash = hashOf(v);
  if (keepsAddress && location.hash !== hash) history.replaceState(null, "", urlOf(hash));
}
window.addEventListener("popstate", followAddress);
window.addEventListener("hashchange", followAddress);
document.addEventListener("keydown", (event) => {
  // The element's own keys come first; Escape in a search box clears it.
  if (event.key === "Escape" && !event.defaultPrevented && !(event.composedPath()[0] instanceof HTMLInputElement)) {
    event.preventDefault();
    view.up();
  }
});

window.petalon = {
  focus: (path) => element.focus(String(path)),
  current: () => element.current(),
  nodeAt: (clientX, clientY) => element.nodeAt(clientX, clientY),
  sector: (path) => element.sector(path),
};

// The mark is set once the frame with the picture has been produced.
element.ready.then(() => requestAnimationFrame(() => requestAnimationFrame(() => performance.mark("petalon-first-picture"))));
