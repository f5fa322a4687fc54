#pragma once

namespace petalon {

// An output made while the layout runs: set up on the graph before the layout, it takes the
// layout's values as they are written and formats them on threads of its own. finish() ends it
// once the layout is done; destroying it unfinished leaves its output failed.
class OutputDuringLayout {
public:
  virtual ~OutputDuringLayout() = default;
  virtual void finish() = 0;
};

} // namespace petalon
