/*
 * Hooks come in pairs, one before and one after a change to one node, one edge, or all nodes or
 * edges; each has an empty body, so a listener overrides just those it needs.
 */
#pragma once

#include "host/GraphElements.h"

namespace vlm {

class PropertyInterface;

// Receives a property's change notifications, synchronously inside the changing call.
class PropertyListener {
public:
  virtual ~PropertyListener() = default;
  virtual void beforeSetNodeValue(PropertyInterface*, node) {}
  virtual void afterSetNodeValue(PropertyInterface*, node) {}
  virtual void beforeSetEdgeValue(PropertyInterface*, edge) {}
  virtual void afterSetEdgeValue(PropertyInterface*, edge) {}
  virtual void beforeSetAllNodeValue(PropertyInterface*) {}
  virtual void afterSetAllNodeValue(PropertyInterface*) {}
  virtual void beforeSetAllEdgeValue(PropertyInterface*) {}
  virtual void afterSetAllEdgeValue(PropertyInterface*) {}
};

} // namespace vlm
