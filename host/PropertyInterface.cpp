/*
 * Maintains a property's listener list, including changes made while a notification is walking it.
 */
#include "host/PropertyInterface.h"

#include <algorithm>

namespace vlm {

void PropertyInterface::addListener(PropertyListener* listener) {
  if (listener && std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
    listeners.push_back(listener);
}

void PropertyInterface::removeListener(PropertyListener* listener) {
  if (!listener) return;
  // Erasing would shift the list under the walk's index: removing A from A, B, C at index 0 would
  // skip B.
  if (dispatchDepth > 0) std::replace(listeners.begin(), listeners.end(), listener, static_cast<PropertyListener*>(nullptr));
  else listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

void PropertyInterface::dropRemovedListeners() {
  listeners.erase(std::remove(listeners.begin(), listeners.end(), nullptr), listeners.end());
}

} // namespace vlm
