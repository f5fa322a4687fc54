#pragma once

// The properties a "Petalon" run leaves on the graph: the plug-in writes them, every writer and
// test reads them by these names.
namespace petalon::view {

inline constexpr const char* polygonCoords = "viewPolygonCoords";   // CoordVectorProperty: sector outline
inline constexpr const char* labelPaths = "viewLabelPaths";         // CoordVectorProperty: label baseline
inline constexpr const char* labelPathsSize = "viewLabelPathsSize"; // DoubleVectorProperty: one size per point
inline constexpr const char* layout = "viewLayout";                 // LayoutProperty: sector centre
inline constexpr const char* size = "viewSize";                     // SizeProperty: bounding box
inline constexpr const char* shape = "viewShape";                   // IntegerProperty: the shape code

} // namespace petalon::view
