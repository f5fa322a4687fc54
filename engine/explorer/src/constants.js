// The facts the explorer shares with the command's C++ code, written from the C++ constants by
// the build (scripts/explorer_constants.cpp): do not edit. Every other module reads them from
// here; the explorer_constants test fails when this file and its C++ sources disagree.

// The layout (plugin/LayoutConstants.h): the root's sector runs from straight up round to straight
// up again; its ring starts at ROOT_INNER and is ROOT_THICKNESS thick, every ring RING_GAP further
// out than the previous one ends; leaves weigh at least LEAF_FLOOR.
export const ROOT_FROM = -1.5707963267948966;
export const ROOT_TO = 4.71238898038469;
export const ROOT_INNER = 5;
export const ROOT_THICKNESS = 10;
export const RING_GAP = 1;
export const LEAF_FLOOR = 1e-05;

// What pictures draw (engine/picture/Picture.h): a sector whose outer arc is shorter than
// MIN_ARC_PX is left out with everything below it; separators are SEPARATOR_SHARE of the side wide
// and go only round sectors at least SEPARATED_MIN_WIDTHS of them wide.
export const MIN_ARC_PX = 0.25;
export const SEPARATOR_SHARE = 0.00125;
export const SEPARATED_MIN_WIDTHS = 5;
export const DEFAULT_MIN_FONT = 8;

// The label policy (engine/picture/LabelPolicy.h), in pixels of the canvas.
export const ARC_FILL = 0.9;
export const ARC_FONT_SHARE = 0.4;
export const MAX_ARC_ROOM = 3.1;
export const RADIAL_FILL = 0.9;
export const RADIAL_FONT_SHARE = 0.8;
export const CENTRE_FILL = 0.9;
export const CENTRE_FONT_SHARE = 0.3;
export const MAX_FONT_SHARE = 0.027777777777777776;
export const MIN_SHOWN_CHARS = 3;
export const ELLIPSIS = "…";
export const DARK_TEXT = "#1f1f1f";
export const LIGHT_TEXT = "#ffffff"; // where it contrasts more than DARK_TEXT
export const DARK_TEXT_LUMINANCE = 0.0137;

// The pictures' style (engine/picture/PictureStyle.h): a tooltip's path is cut to its end beyond
// MAX_TOOLTIP_PATH.
export const BACKGROUND = "#ffffff";
export const SEPARATOR_COLOUR = "#ffffff";
export const TOTAL_TEXT = "#444444";
export const CAPTION_TEXT = "#595959";
export const BOLD_WEIGHT = 600;
export const FONT_FAMILIES = ["DejaVu Sans", "Verdana", "Arial", "sans-serif"];
export const FONT_FAMILY = "DejaVu Sans, Verdana, Arial, sans-serif";
export const MAX_TOOLTIP_PATH = 320;

// The fills (engine/picture/SectorPalette.h, SectorColours.h): CIE LCh colours. The first branch
// (from the top, clockwise) has FIRST_HUE, the others follow round the circle; each level outward
// is lighter and softer, yellows lifted.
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
