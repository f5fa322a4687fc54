// Types of petalon-explorer: <petalon-sunburst> and createExplorer.

/** A node of a nested tree, as d3.hierarchy takes it. Leaves carry their weight under `size`,
 * `value` or `values` (the first of them that any leaf has), under another key named by
 * `weightKey`, or as a `weight` function finds it; a node with children weighs what its leaves
 * weigh. Other keys are fields to colour by. */
export interface NestedNode {
  name?: string | number | null;
  children?: readonly NestedNode[] | null;
  [key: string]: unknown;
}

type Cell = string | number | null | undefined;

/** Columns as plotly's sunburst takes them: row k is a node whose parent is the row with the id
 * `parents[k]` (null, undefined or "" for a top-level node; several of them get one root above
 * them, named `rootName`). Without `ids` the names are the ids. Other arrays of the same length
 * are fields to colour by. */
export interface Columns {
  parents: ArrayLike<Cell>;
  ids?: ArrayLike<string | number>;
  names?: ArrayLike<Cell>;
  labels?: ArrayLike<Cell>;
  values?: ArrayLike<number | null | undefined>;
  [field: string]: ArrayLike<unknown> | undefined;
}

/** What the explorer draws: a nested object, columns, or the bytes of an .explorer.bin file
 * (written by `petalon INPUT --format explorer-data`). */
export type ExplorerData = NestedNode | Columns | ArrayBuffer | ArrayBufferView;

/** A leaf's weight, from its object. */
export type WeightFunction = (node: NestedNode) => number | null | undefined;

export type Theme = "light" | "dark";

/** How data is read. */
export interface ReadOptions {
  /** The leaves' weight key (nested data), in place of size, value, values. */
  weightKey?: string;
  /** A leaf's weight from its object (nested data); wins over weightKey. */
  weight?: WeightFunction;
  /** "branch" (the default: a hue per first-level branch), "depth", or a field of the data. */
  colorBy?: string;
  /** The name of the root put above several top-level rows of columns (default "root"). */
  rootName?: string;
}

/** How it is drawn. */
export interface DrawOptions {
  /** No label smaller than this, in CSS pixels (default 8, or the data file's). */
  minFont?: number;
  /** At most this many rings at once, the focus's included; more as you zoom in. */
  levels?: number;
  theme?: Theme;
}

/** A path names a node: the names from the root down joined by "/", where a name's own "/" is
 * written "\/" and its "\" written "\\" (see joinPath and splitPath). */
export type NodePath = string;

/** What petalon-focus and petalon-hover tell: the node's path and its weight (the data's own
 * weights summed). Both are null when the pointer has left every sector. */
export interface NodeDetail {
  path: NodePath;
  weight: number;
}

export interface HoverDetail {
  path: NodePath | null;
  weight: number | null;
}

/** Where a node is drawn now: the rings' centre in client pixels, its radii in CSS pixels,
 * its angles in radians, clockwise from the positive x axis. */
export interface SectorGeometry {
  x: number;
  y: number;
  innerRadius: number;
  outerRadius: number;
  startAngle: number;
  endAngle: number;
}

export interface ExplorerOptions extends ReadOptions, DrawOptions {
  /** Called when the focused node changes (as a zoom starts). */
  onFocus?: (detail: NodeDetail) => void;
  /** Called when the sector under the pointer changes. */
  onHover?: (detail: HoverDetail) => void;
}

/** The methods of an explorer, drawn by createExplorer or by the element. */
export interface Explorer {
  /** Zooms to that node; settled when the movement ends, rejected for a path no node has. */
  focus(path: NodePath): Promise<void>;
  /** The focused node's path. */
  current(): NodePath;
  /** The path of the sector drawn under that page point, or null. */
  nodeAt(clientX: number, clientY: number): NodePath | null;
  /** Where that node is drawn now, or null when it is not drawn. */
  sector(path: NodePath): SectorGeometry | null;
}

export interface CanvasExplorer extends Explorer {
  /** Stops listening to the canvas and its size. */
  destroy(): void;
}

/** Draws data into a canvas of your own, which keeps its size from the page's layout (the
 * picture follows it). Throws for data it cannot read, naming the node or row at fault. */
export function createExplorer(canvas: HTMLCanvasElement, data: ExplorerData, options?: ExplorerOptions): CanvasExplorer;

/** The names a path holds, or null for a string that is no path. */
export function splitPath(path: NodePath): string[] | null;
/** The path of these names, from the root down. */
export function joinPath(names: readonly string[]): NodePath;

/** <petalon-sunburst>: the explorer as an element. Attributes: src, weight-key, color-by,
 * root-name, min-font, levels, theme ("light", "dark" or "auto", the default: the system's),
 * heading, controls (the breadcrumb, the search box, the theme switch, Save PNG and the list of
 * children). Events: petalon-focus, petalon-hover, petalon-error. */
export class PetalonSunburst extends HTMLElement {
  static readonly observedAttributes: string[];
  /** A nested object, columns, or an .explorer.bin file's bytes; setting it throws for data it
   * cannot read. */
  data: ExplorerData | null;
  /** A leaf's weight from its object (nested data), in place of weight-key. */
  weight: WeightFunction | null;
  /** Loads an .explorer.bin file (the src attribute). */
  src: string;
  /** Settled once the current data's first picture is drawn. */
  readonly ready: Promise<void>;
  /** Zooms to that node; settled when the movement ends, rejected for a path no node has. */
  focus(path: NodePath): Promise<void>;
  /** Gives the picture the keyboard focus. */
  focus(options?: FocusOptions): void;
  /** The focused node's path (null before there is data). */
  current(): NodePath | null;
  /** The path of the sector drawn under that page point, or null. */
  nodeAt(clientX: number, clientY: number): NodePath | null;
  /** Where that node is drawn now, or null when it is not drawn. */
  sector(path: NodePath): SectorGeometry | null;
  connectedCallback(): void;
  disconnectedCallback(): void;
  attributeChangedCallback(name: string, old: string | null, value: string | null): void;
}

export interface PetalonErrorDetail {
  message: string;
}

/** The element's events; they bubble out of its shadow tree to the document. */
export interface PetalonEventMap {
  "petalon-focus": CustomEvent<NodeDetail>;
  "petalon-hover": CustomEvent<HoverDetail>;
  "petalon-error": CustomEvent<PetalonErrorDetail>;
}

declare global {
  interface HTMLElementTagNameMap {
    "petalon-sunburst": PetalonSunburst;
  }
  interface HTMLElementEventMap extends PetalonEventMap {}
  interface DocumentEventMap extends PetalonEventMap {}
}
