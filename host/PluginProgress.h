#pragma once

#include <string>

namespace vlm {

enum class ProgressState { Continue, Cancel, Stop };

// Progress reporting interface offered to plug-ins.
class PluginProgress {
public:
  virtual ~PluginProgress() = default;
  virtual ProgressState progress(int step, int maxStep) = 0;
  virtual void setComment(const std::string& comment) = 0;
  virtual ProgressState state() const = 0;
};

} // namespace vlm
