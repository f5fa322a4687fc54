#pragma once

#include <string>

#include "host/WithDependency.h"
#include "host/WithParameter.h"

namespace vlm {

// Base of every plug-in object: its descriptor and declared parameters.
class Plugin : public WithParameter, public WithDependency {
public:
  virtual ~Plugin() = default;
  virtual std::string icon() const = 0;
  virtual std::string category() const = 0;
  virtual std::string name() const = 0;
  virtual std::string group() const = 0;
  virtual std::string author() const = 0;
  virtual std::string date() const = 0;
  virtual std::string info() const = 0;
  virtual std::string release() const = 0;
  virtual std::string velmoraRelease() const = 0;
  // Derived from the release texts: "4.10.0" has major "4" and minor "10".
  virtual std::string major() const;
  virtual std::string minor() const;
  virtual std::string velmoraMajor() const;
  virtual std::string velmoraMinor() const;
  virtual int id() const { return 0; }
  virtual std::string programmingLanguage() const { return "C++"; }
};

} // namespace vlm
