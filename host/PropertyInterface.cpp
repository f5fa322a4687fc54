#include "PropertyInterface.h"

#include <algorithm>

namespace vlm {

void PropertyInterface::addListener(PropertyListener* listener) {
  if (listener && std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
    listeners.push_back(listener);
}

void PropertyInterface::removeListener(PropertyListener* listener) {
  listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

} // namespace vlm
