/*
 * Adds named accessors over the three inherited components and no data of its own; arithmetic and
 * tolerant comparison come from the base.
 */
#pragma once

#include "properties/Vector.h"

namespace vlm {

// Three floats read as width, height and depth.
class Size : public Vector<float, 3u, double> {
public:
  using Vector<float, 3u, double>::Vector;
  Size() = default;
  // Implicit, because the inherited operators return the base type: a + b converts back here.
  Size(const Vector<float, 3u, double>& v) : Vector<float, 3u, double>(v) {}

  float getW() const { return (*this)[0]; }
  float getH() const { return (*this)[1]; }
  float getD() const { return (*this)[2]; }
  float width() const { return getW(); }
  float height() const { return getH(); }
  float depth() const { return getD(); }
  void setW(float v) { (*this)[0] = v; }
  void setH(float v) { (*this)[1] = v; }
  void setD(float v) { (*this)[2] = v; }
};

} // namespace vlm
