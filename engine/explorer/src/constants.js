// The facts the explorer shares with the command's C++ code: the layout's rings and floor, the
// pictures' label policy, separators, culling and colours. Every other module reads them from
// here, so that this one module can be generated from the C++ sources.

// The layout's angles: the root runs from straight up round to straight up again.
export const ROOT_FROM = -1.5707963267948966;
export const ROOT_TO = 4.71238898038469;
// The layout's rings: the root's starts at 5 and is 10 thick, every ring 1 further out than
// the previous one ends.
export const ROOT_INNER = 5;
export const ROOT_THICKNESS = 10;
export const RING_GAP = 1;
// The layout raises every leaf to at least this weight.
export const LEAF_FLOOR = 0.00001;

// A sector whose outer arc is shorter than this (output pixels) is not drawn, nor anything below it.
export const MIN_ARC_PX = 0.25;

// The pictures' label policy (LabelPolicy.h), in pixels of the canvas.
export const ARC_FILL = 0.9;
export const ARC_FONT_SHARE = 0.4;
export const MAX_ARC_ROOM = 3.1;
export const RADIAL_FILL = 0.9;
export const RADIAL_FONT_SHARE = 0.8;
export const MAX_FONT_SHARE = 1 / 36;
export const DEFAULT_MIN_FONT = 8;
export const ELLIPSIS = "\u2026";
// The pictures' separators: 1 px per 800 px of side, only round sectors at least five
// separators wide, so that none is hidden by its neighbours'.
export const SEPARATOR_SHARE = 1 / 800;
export const SEPARATED_MIN_WIDTHS = 5;
// A tooltip's path is cut to its last characters beyond this length.
export const MAX_TOOLTIP_PATH = 320;
export const FONT_FAMILY = "Helvetica, Arial, sans-serif";
// Label colours: dark text, or white where it contrasts more.
export const DARK_TEXT = "#1f1f1f";
export const LIGHT_TEXT = "#ffffff";
export const DARK_TEXT_LUMINANCE = 0.0137;

// The fills (SectorPalette, SectorColours): CIE LCh colours. The first branch (from the top,
// clockwise) has FIRST_HUE, the others follow round the circle; each level outward is lighter
// and softer, yellows lifted.
export const FIRST_HUE = 250;
export const PALETTE_LEVELS = 8;
export const LEVEL_LIGHTNESS = [60, 5, 88]; // first level, step, most
export const LEVEL_CHROMA = [44, -3.5, 18]; // first level, step, least
export const YELLOW_LIFT = { hue: 95, width: 40, lightness: 16, chroma: 8, most: 92 };
export const MAX_HUE_SPREAD = 24;
export const HUE_SPREAD_SHARE = 0.3;
export const GOLDEN_ANGLE = 137.50776405003785;
export const ROOT_FILL_LCH = [90, 0, 0];
export const NO_VALUE_FILL_LCH = [93, 0, 0];
export const OTHER_VALUES_FILL_LCH = [78, 0, 0];
export const SCALE_STEPS = 256;
export const LEGEND_STOPS = 8;
export const MAX_CATEGORIES = 12;
