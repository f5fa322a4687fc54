// <petalon-sunburst>: the explorer as an element of any page. Its picture, tooltip, legend and
// (with the `controls` attribute) breadcrumb and search live in its shadow tree, so that the
// page's styles and its own leave each other alone; it takes the size of its container.
import { ELLIPSIS, MAX_TOOLTIP_PATH } from "./constants.js";
import { formatNumber, formatShare } from "./geometry.js";
import { displayPathOf, pathOf } from "./data.js";
import { treeOf } from "./input.js";
import { createView, weightText } from "./view.js";
import { createControls } from "./controls.js";
import elementSheet from "./element.css" with { type: "css" };

const BaseElement = globalThis.HTMLElement ?? class {};

// The view behind each element, for the command's own page (page.js), which is built with this
// module and drives its element a little further than other pages can.
export const viewOfElement = new WeakMap();

const SHADOW = `
<div class="frame">
  <header part="controls" hidden>
    <nav aria-label="breadcrumb" part="breadcrumb"><ol></ol></nav>
    <input type="search" part="search" placeholder="Search names" aria-label="Search names" autocomplete="off">
    <output class="matches" aria-live="polite"></output>
  </header>
  <div class="heading" part="heading" role="heading" aria-level="2" hidden></div>
  <div class="chart">
    <canvas tabindex="0" aria-label="Sunburst of the tree; hover for details, click to zoom in, Escape to go up"></canvas>
    <div role="tooltip" part="tooltip" hidden></div>
    <aside class="legend" part="legend" hidden></aside>
    <div class="message" role="alert" hidden></div>
  </div>
</div>`;

function numberAttribute(text) {
  if (text === null || text.trim() === "") return undefined;
  const v = Number(text);
  return Number.isFinite(v) && v > 0 ? v : undefined;
}

export class PetalonSunburst extends BaseElement {
  static observedAttributes = ["src", "weight-key", "color-by", "root-name", "min-font", "levels", "theme", "heading", "controls"];

  #data = null;
  #weight = null;
  #tree = null;
  #view = null;
  #controls = null;
  #load = 0; // which load is the latest: a data set or src fetch that is overtaken is dropped
  #rebuild = false;
  #ready = null;
  #resolveReady = null;
  #hovered = -1;
  #parts;

  constructor() {
    super();
    const root = this.attachShadow({ mode: "open" });
    root.adoptedStyleSheets = [elementSheet];
    root.innerHTML = SHADOW;
    const $ = (selector) => root.querySelector(selector);
    this.#parts = {
      header: $("header"),
      crumbs: $("nav ol"),
      search: $('input[type="search"]'),
      matches: $(".matches"),
      heading: $(".heading"),
      canvas: $("canvas"),
      tooltip: $('[role="tooltip"]'),
      legend: $(".legend"),
      message: $(".message"),
    };
    this.#newReady();
    this.#parts.canvas.addEventListener("keydown", (event) => {
      if (event.key === "Escape" && this.#view) {
        event.preventDefault();
        this.#view.up();
      }
    });
    this.#parts.canvas.addEventListener("pointerleave", () => this.#hideTooltip());
    this.#controls = createControls(this.#parts, () => this.#view);
  }

  // ---- data ----------------------------------------------------------------------------------

  get data() {
    return this.#data;
  }

  // A nested object, columns, or an .explorer.bin file's bytes. Throws for data that is none
  // of these, naming the node or row at fault; the picture then stays as it was.
  set data(value) {
    const tree = value === null || value === undefined ? null : this.#build(value);
    const load = ++this.#load;
    this.#data = tree ? value : null;
    this.#show(tree, load);
  }

  get weight() {
    return this.#weight;
  }

  // A leaf's weight from its object (nested data), in place of a key.
  set weight(fn) {
    this.#weight = typeof fn === "function" ? fn : null;
    this.#rebuildSoon();
  }

  get src() {
    return this.getAttribute("src") ?? "";
  }
  set src(url) {
    this.setAttribute("src", url);
  }

  get ready() {
    return this.#ready;
  }

  #build(value) {
    return treeOf(value, {
      weight: this.#weight,
      weightKey: this.getAttribute("weight-key") || undefined,
      colorBy: this.getAttribute("color-by") || undefined,
      rootName: this.getAttribute("root-name") ?? undefined,
    });
  }

  // Attributes that change how the data is read are taken together, once the current task is done.
  #rebuildSoon() {
    if (this.#rebuild || this.#data === null || this.#data === undefined) return;
    this.#rebuild = true;
    queueMicrotask(() => {
      this.#rebuild = false;
      if (this.#data === null || this.#data === undefined) return;
      const load = ++this.#load;
      try {
        this.#show(this.#build(this.#data), load);
      } catch (error) {
        this.#fail(error);
      }
    });
  }

  async #fetch(url) {
    const load = ++this.#load;
    this.#data = null;
    let tree;
    let bytes;
    try {
      const response = await fetch(new URL(url, document.baseURI));
      if (!response.ok) throw new Error("HTTP " + response.status + " " + response.statusText);
      bytes = await response.arrayBuffer();
      if (load !== this.#load) return;
      tree = treeOf(bytes);
    } catch (error) {
      if (load === this.#load) this.#fail(new Error(url + ": " + error.message));
      return;
    }
    if (load === this.#load) {
      this.#data = bytes;
      this.#show(tree, load);
    }
  }

  #fail(error) {
    const message = error && error.message ? error.message : String(error);
    this.#parts.message.textContent = message;
    this.#parts.message.hidden = false;
    const event = new CustomEvent("petalon-error", { detail: { message }, bubbles: true, composed: true, cancelable: true });
    if (this.dispatchEvent(event)) console.error("<petalon-sunburst>: " + message);
  }

  #newReady() {
    this.#ready = new Promise((resolve) => (this.#resolveReady = resolve));
  }

  // Draws a new tree (or none) in place of the old one.
  #show(tree, load) {
    if (load !== this.#load) return;
    if (this.#view) {
      this.#view.destroy();
      viewOfElement.delete(this);
      this.#view = null;
    }
    this.#tree = tree;
    this.#parts.message.hidden = true;
    this.#hideTooltip();
    this.#hovered = -1;
    if (!tree) return;
    for (const warning of tree.warnings || []) console.warn("<petalon-sunburst>: " + warning);
    if (this.#resolveReady === null) this.#newReady();
    const resolveReady = this.#resolveReady;
    this.#view = createView(this.#parts.canvas, tree, this.#settings(), {
      onFocus: (node) => this.#focused(node),
      onHover: (node, x, y) => this.#hover(node, x, y),
      onFirstDraw: () => {
        if (this.#resolveReady === resolveReady) this.#resolveReady = null;
        resolveReady();
      },
    });
    viewOfElement.set(this, this.#view);
    this.#showLegend(tree.legend);
    this.#showHeading();
    this.#controls.reset(tree);
    if (this.isConnected) this.#view.start();
  }

  #settings() {
    const theme = this.getAttribute("theme");
    return {
      minFont: numberAttribute(this.getAttribute("min-font")),
      levels: numberAttribute(this.getAttribute("levels")),
      theme: theme === "dark" ? "dark" : "light",
    };
  }

  // ---- attributes ----------------------------------------------------------------------------

  connectedCallback() {
    if (this.#view) this.#view.start();
  }

  disconnectedCallback() {
    if (this.#view) this.#view.stop();
  }

  attributeChangedCallback(name, old, value) {
    if (old === value) return;
    switch (name) {
      case "src":
        if (value) this.#fetch(value);
        break;
      case "weight-key":
      case "color-by":
      case "root-name":
        this.#rebuildSoon();
        break;
      case "min-font":
      case "levels":
      case "theme":
        if (this.#view) this.#view.configure(this.#settings());
        break;
      case "heading":
        this.#showHeading();
        break;
      case "controls":
        this.#parts.header.hidden = value === null;
        break;
    }
  }

  #showHeading() {
    const text = this.hasAttribute("heading") ? this.getAttribute("heading") : (this.#tree && this.#tree.title) || "";
    this.#parts.heading.textContent = text;
    this.#parts.heading.hidden = !text;
  }

  // ---- what the picture tells ----------------------------------------------------------------

  #detail(node) {
    return node < 0 ? { path: null, weight: null } : { path: pathOf(this.#tree, node), weight: this.#tree.shown[node] };
  }

  #focused(node) {
    this.#controls.focused(node);
    this.dispatchEvent(new CustomEvent("petalon-focus", { detail: this.#detail(node), bubbles: true, composed: true }));
  }

  #hover(node, clientX, clientY) {
    if (node < 0) this.#hideTooltip();
    else this.#showTooltip(node, clientX, clientY);
    if (node === this.#hovered) return;
    this.#hovered = node;
    this.dispatchEvent(new CustomEvent("petalon-hover", { detail: this.#detail(node), bubbles: true, composed: true }));
  }

  #showTooltip(i, clientX, clientY) {
    const tree = this.#tree;
    const tooltip = this.#parts.tooltip;
    let path = displayPathOf(tree, i);
    if (path.length > MAX_TOOLTIP_PATH) {
      const cut = path.indexOf("/", path.length - MAX_TOOLTIP_PATH);
      path = ELLIPSIS + (cut >= 0 ? path.slice(cut) : path.slice(path.length - MAX_TOOLTIP_PATH));
    }
    const lines = [path, weightText(tree, i) + (tree.fromDirectory ? " (" + formatNumber(tree.shown[i]) + " bytes)" : "")];
    const parent = tree.parent[i];
    const shares = [];
    if (parent >= 0) shares.push(formatShare(tree.shown[i], tree.shown[parent]) + " of " + tree.name(parent));
    shares.push(formatShare(tree.shown[i], tree.shown[0]) + " of the whole");
    lines.push(shares.join(" \u00b7 "));
    tooltip.replaceChildren(
      ...lines.map((text, j) => {
        const div = document.createElement("div");
        div.textContent = text;
        if (j === 0) div.className = "path";
        return div;
      }),
    );
    tooltip.hidden = false;
    // Placed beside the pointer, on the side where it fits in the window; the tooltip is
    // positioned in the chart's box.
    const box = tooltip.getBoundingClientRect();
    const chart = tooltip.parentElement.getBoundingClientRect();
    let left = clientX + 14;
    let top = clientY + 14;
    if (left + box.width > window.innerWidth - 4) left = Math.max(4, clientX - 14 - box.width);
    if (top + box.height > window.innerHeight - 4) top = Math.max(4, clientY - 14 - box.height);
    tooltip.style.left = left - chart.left + "px";
    tooltip.style.top = top - chart.top + "px";
  }

  #hideTooltip() {
    this.#parts.tooltip.hidden = true;
  }

  // The legend of a colour field, as the pictures have it: a scale from the smallest to the
  // largest value, or the most frequent values.
  #showLegend(legend) {
    const box = this.#parts.legend;
    box.hidden = true;
    if (!legend || !legend.entries.length) return;
    const el = (tag, className, text) => {
      const e = document.createElement(tag);
      if (className) e.className = className;
      if (text !== undefined) e.textContent = text;
      return e;
    };
    const rows = [el("div", "title", legend.title)];
    if (legend.kind === "scale") {
      const bar = el("span", "bar");
      bar.style.background = "linear-gradient(to right, " + legend.entries.map((e) => e[0]).join(", ") + ")";
      const row = el("div", "scale");
      row.append(el("span", "", legend.entries[0][1]), bar, el("span", "", legend.entries[legend.entries.length - 1][1]));
      rows.push(row);
    } else {
      for (const [colour, text] of legend.entries) {
        const swatch = el("span", "swatch");
        swatch.style.background = colour;
        const row = el("div");
        row.append(swatch, document.createTextNode(text));
        rows.push(row);
      }
    }
    box.replaceChildren(...rows);
    box.hidden = false;
  }

  // ---- methods -------------------------------------------------------------------------------

  // focus(path) zooms to that node (a promise, settled when the movement ends, rejected for a
  // path no node has); focus() or focus(options) gives the picture the keyboard focus.
  focus(path) {
    if (typeof path !== "string") {
      this.#parts.canvas.focus(path);
      return undefined;
    }
    return this.#view ? this.#view.focusPath(path) : Promise.reject(new Error("no data to zoom in"));
  }

  current() {
    return this.#view ? pathOf(this.#tree, this.#view.focused()) : null;
  }

  nodeAt(clientX, clientY) {
    if (!this.#view) return null;
    const v = this.#view.nodeAt(clientX, clientY);
    return v < 0 ? null : pathOf(this.#tree, v);
  }

  sector(path) {
    return this.#view ? this.#view.sectorAt(String(path)) : null;
  }
}

if (globalThis.customElements && !customElements.get("petalon-sunburst")) customElements.define("petalon-sunburst", PetalonSunburst);
