// <petalon-sunburst>: the explorer as an element of any page. Its picture, tooltip, legend and
// (with the `controls` attribute) breadcrumb, search, switches and list of children live in its
// shadow tree, so that the page's styles and its own leave each other alone; it takes the size
// of its container. The picture is a keyboard control of its own, and what it selects is said
// in a live region; a first tap shows what a second tap zooms into.
import { ELLIPSIS, MAX_TOOLTIP_PATH } from "./constants.js";
import { formatNumber, formatShare } from "./geometry.js";
import { displayPathOf, pathOf } from "./data.js";
import { createList } from "./list.js";
import { treeOf } from "./input.js";
import { createView, weightText } from "./view.js";
import { createControls } from "./controls.js";
import elementSheet from "./element.css" with { type: "css" };

const BaseElement = globalThis.HTMLElement ?? class {};

// The view behind each element, for the command's own page (page.js), which is built with this
// module and drives its element a little further than other pages can.
export const viewOfElement = new WeakMap();
// A message shown on the picture for a while and said by screen readers, for that page too.
export const noticeOfElement = new WeakMap();

const NARROW_PX = 640; // below it the list folds away under the picture
const NOTICE_MS = 6000;
const PRINT_PX = 2400; // the printed picture's side in device pixels
const KEYS = "Arrow keys move the selection: left and right among siblings, down into a sector, up to its parent. " +
  "Enter or Space zooms to it, Escape or Backspace goes up, Home goes to the root.";
const darkScheme = globalThis.matchMedia ? globalThis.matchMedia("(prefers-color-scheme: dark)") : null;

const SHADOW = `
<div class="frame">
  <header part="controls" hidden>
    <nav aria-label="breadcrumb" part="breadcrumb"><ol></ol></nav>
    <input type="search" part="search" placeholder="Search names" aria-label="Search names" autocomplete="off">
    <output class="matches" aria-live="polite"></output>
    <span class="tools">
      <button type="button" class="theme-switch" part="theme-switch" aria-pressed="false">Dark</button>
      <button type="button" class="save" part="save">Save PNG</button>
    </span>
  </header>
  <div class="heading" part="heading" role="heading" aria-level="2" hidden></div>
  <div class="body">
    <div class="chart">
      <canvas tabindex="0" role="application" aria-roledescription="sunburst" aria-label="Sunburst" aria-describedby="keys"></canvas>
      <img class="print" alt="" hidden>
      <div role="tooltip" part="tooltip" hidden></div>
      <aside class="legend" part="legend" hidden></aside>
      <div class="message" role="alert" hidden></div>
      <div class="notice" part="notice" hidden></div>
    </div>
    <details class="list" part="list" open hidden>
      <summary></summary>
      <div class="where" part="path"></div>
      <ol></ol>
    </details>
  </div>
  <div class="live" role="status" aria-live="polite"></div>
  <p id="keys" hidden>${KEYS}</p>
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
      notice: $(".notice"),
      live: $(".live"),
      frame: $(".frame"),
      body: $(".body"),
      list: $("details.list"),
      printed: $("img.print"),
      themeSwitch: $(".theme-switch"),
      save: $(".save"),
    };
    this.#newReady();
    const canvas = this.#parts.canvas;
    canvas.addEventListener("keydown", (event) => this.#key(event));
    canvas.addEventListener("pointerleave", (event) => {
      if (event.pointerType !== "touch") this.#hideTooltip();
    });
    canvas.addEventListener("blur", () => this.#hideTooltip());
    this.#controls = createControls(this.#parts, () => this.#view, (match, parent) => {
      this.#view?.zoomTo(parent, match).then(() => this.#tipAt(match));
      this.#list.selected(match);
      if (this.#tree) this.#say(this.#spoken(match));
    });
    this.#list = createList(this.#parts.list, {
      zoom: (v) => this.#view?.zoomTo(v),
      select: (v) => this.#select(v, false),
    });
    this.#parts.themeSwitch.addEventListener("click", () => this.setAttribute("theme", this.#dark() ? "light" : "dark"));
    this.#parts.save.addEventListener("click", () => this.#savePicture());
    this.#sizes = typeof ResizeObserver === "function" ? new ResizeObserver(() => this.#fold()) : null;
    noticeOfElement.set(this, (text) => this.#notice(text));
  }

  #list;
  #sizes;
  #narrow = null;
  #noticeTimer = 0;
  #onScheme = () => this.#applyTheme();
  #onPrint = () => this.#preparePrint();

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
      onSelect: (node) => this.#list.selected(node),
      onFirstDraw: () => {
        if (this.#resolveReady === resolveReady) this.#resolveReady = null;
        resolveReady();
      },
    });
    viewOfElement.set(this, this.#view);
    this.#showLegend(tree.legend);
    this.#showHeading();
    this.#controls.reset(tree);
    this.#list.reset(tree, this.#view.focused());
    this.#describe();
    if (this.isConnected) this.#view.start();
  }

  #settings() {
    return {
      minFont: numberAttribute(this.getAttribute("min-font")),
      levels: numberAttribute(this.getAttribute("levels")),
      theme: this.#dark() ? "dark" : "light",
    };
  }

  // light, dark, or (auto, or none given) the system's.
  #dark() {
    const theme = this.getAttribute("theme");
    if (theme === "dark" || theme === "light") return theme === "dark";
    return Boolean(darkScheme && darkScheme.matches);
  }

  #applyTheme() {
    const dark = this.#dark();
    this.#parts.frame.classList.toggle("dark", dark);
    this.#parts.themeSwitch.setAttribute("aria-pressed", String(dark));
    if (this.#view) this.#view.configure({ theme: dark ? "dark" : "light" });
  }

  // ---- attributes ----------------------------------------------------------------------------

  connectedCallback() {
    this.#applyTheme();
    darkScheme?.addEventListener("change", this.#onScheme);
    window.addEventListener("beforeprint", this.#onPrint);
    this.#sizes?.observe(this.#parts.frame);
    if (this.#view) this.#view.start();
  }

  disconnectedCallback() {
    darkScheme?.removeEventListener("change", this.#onScheme);
    window.removeEventListener("beforeprint", this.#onPrint);
    this.#sizes?.disconnect();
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
        if (this.#view) this.#view.configure(this.#settings());
        break;
      case "theme":
        this.#applyTheme();
        break;
      case "heading":
        this.#showHeading();
        break;
      case "controls":
        this.#parts.header.hidden = value === null;
        this.#parts.list.hidden = value === null;
        break;
    }
  }

  // The list beside the picture where there is room, folded away under it where there is not.
  #fold() {
    const narrow = this.#parts.frame.getBoundingClientRect().width < NARROW_PX;
    if (narrow === this.#narrow) return;
    this.#narrow = narrow;
    this.#parts.body.classList.toggle("narrow", narrow);
    this.#parts.list.open = !narrow;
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
    this.#list.focused(node);
    this.#hideTooltip();
    this.#describe();
    this.#say("Zoomed to " + this.#spoken(node));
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

  // ---- the keyboard, the live region, notices, print and save ---------------------------------

  // What a screen reader says of node i: its name, weight, shares and what it holds.
  #spoken(i) {
    const tree = this.#tree;
    const parts = [tree.name(i) || "(unnamed)", weightText(tree, i)];
    const parent = tree.parent[i];
    if (parent >= 0) parts.push(formatShare(tree.shown[i], tree.shown[parent]) + " of " + (tree.name(parent) || "(unnamed)"));
    let children = 0;
    for (let c = i + 1; c < tree.end[i]; c = tree.end[c]) children++;
    if (children > 0) parts.push(children === 1 ? "1 item inside" : children.toLocaleString("en-US") + " items inside");
    return parts.join(", ");
  }

  #say(text) {
    this.#parts.live.textContent = text;
  }

  #describe() {
    if (!this.#tree || !this.#view) return;
    this.#parts.canvas.setAttribute("aria-label", "Sunburst of " + displayPathOf(this.#tree, this.#view.focused()));
  }

  #notice(text) {
    const notice = this.#parts.notice;
    notice.textContent = text;
    notice.hidden = false;
    this.#say(text);
    clearTimeout(this.#noticeTimer);
    this.#noticeTimer = setTimeout(() => (notice.hidden = true), NOTICE_MS);
  }

  // Selects node v: outlined, its details in the tooltip (beside its sector) and said; the list
  // marks it. From the keyboard, a node that is not drawn brings the view to it.
  #select(v, fromKeyboard) {
    const view = this.#view;
    const tree = this.#tree;
    if (!view || v < 0) return;
    const focus = view.focused();
    let moving = null;
    if (v < focus || v >= tree.end[focus] || v === focus) {
      // Not below the focus: it becomes the focus.
      if (v !== focus) moving = view.zoomTo(v);
    } else if (!view.isDrawn(v) && fromKeyboard) {
      moving = view.zoomTo(tree.parent[v], v);
    }
    view.select(v);
    this.#list.selected(v);
    this.#say(this.#spoken(v));
    if (moving) moving.then(() => this.#tipAt(v));
    else this.#tipAt(v);
  }

  // The tooltip of the selection v, at the middle of its sector, once the view is at rest.
  #tipAt(v) {
    const view = this.#view;
    if (!view || view.selected() !== v) return;
    const s = view.sectorOf(v);
    if (!s || v === view.focused()) {
      this.#hideTooltip();
      return;
    }
    const angle = (s.startAngle + s.endAngle) / 2;
    const r = (s.innerRadius + s.outerRadius) / 2;
    this.#showTooltip(v, s.x + r * Math.cos(angle), s.y + r * Math.sin(angle));
  }

  #key(event) {
    const view = this.#view;
    const tree = this.#tree;
    if (!view || event.altKey || event.ctrlKey || event.metaKey) return;
    const v = view.selected();
    const parent = tree.parent[v];
    // Siblings in angle order: children of the parent in the layout's order.
    const sibling = (step) => {
      if (parent < 0) return v;
      const all = [];
      for (let c = parent + 1; c < tree.end[parent]; c = tree.end[c]) all.push(c);
      return all[(all.indexOf(v) + step + all.length) % all.length];
    };
    switch (event.key) {
      case "ArrowRight":
        this.#select(sibling(1), true);
        break;
      case "ArrowLeft":
        this.#select(sibling(-1), true);
        break;
      case "ArrowDown":
        if (v + 1 < tree.end[v]) this.#select(v + 1, true);
        break;
      case "ArrowUp":
        if (parent >= 0) this.#select(parent, true);
        break;
      case "Enter":
      case " ":
        if (v !== view.focused()) view.zoomTo(v);
        break;
      case "Escape":
      case "Backspace": {
        const old = view.focused();
        view.up().then(() => this.#tipAt(old));
        break;
      }
      case "Home":
        view.zoomTo(0);
        break;
      default:
        return;
    }
    event.preventDefault();
  }

  // Printing: a square picture at the printer's resolution in place of the canvas, whose bitmap
  // the paper's box would stretch.
  #preparePrint() {
    if (!this.#view) return;
    const box = this.#parts.canvas.getBoundingClientRect();
    const side = Math.max(200, Math.min(box.width, box.height) || 600);
    this.#parts.printed.src = this.#view.picture(side, PRINT_PX / side);
    this.#parts.printed.hidden = false;
  }

  #savePicture() {
    if (!this.#view) return;
    const box = this.#parts.canvas.getBoundingClientRect();
    const side = Math.max(200, Math.min(box.width, box.height));
    const link = document.createElement("a");
    link.href = this.#view.picture(side, 2);
    const name = (this.#tree.name(this.#view.focused()) || "sunburst").replace(/[\\/:*?"<>|]|\p{Cc}/gu, "_");
    link.download = name + ".png";
    link.click();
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
