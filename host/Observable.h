#pragma once

#include <vector>

namespace vlm {

struct Event {
  int type = 0;
};

// Event sink of the host's observation mechanism; nothing in this system sends events through it.
class Observable {
public:
  virtual ~Observable() = default;
  virtual void treatEvents(const std::vector<Event>&) {}
  virtual void treatEvent(const Event&) {}
};

} // namespace vlm
