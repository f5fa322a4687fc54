#pragma once

// Small tools shared by the test folders.

#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "properties/Diagnostics.h"
#include "properties/Iterator.h"

namespace testsupport {

// Drains an iterator handed out by the host and deletes it.
template <typename T>
std::vector<T> drain(vlm::Iterator<T>* it) {
  std::unique_ptr<vlm::Iterator<T>> owned(it);
  std::vector<T> out;
  while (owned->hasNext()) out.push_back(owned->next());
  return out;
}

// Sends vlm::error() / vlm::warning() to strings for the lifetime of the object.
class CapturedDiagnostics {
public:
  CapturedDiagnostics()
      : previousError(vlm::setErrorStream(&errors)), previousWarning(vlm::setWarningStream(&warnings)) {}
  ~CapturedDiagnostics() {
    vlm::setErrorStream(previousError);
    vlm::setWarningStream(previousWarning);
  }
  CapturedDiagnostics(const CapturedDiagnostics&) = delete;
  CapturedDiagnostics& operator=(const CapturedDiagnostics&) = delete;

  std::string errorText() const { return errors.str(); }
  std::string warningText() const { return warnings.str(); }

private:
  std::ostringstream errors, warnings;
  std::ostream* previousError;
  std::ostream* previousWarning;
};

} // namespace testsupport
