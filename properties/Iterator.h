#pragma once

namespace vlm {

// Forward iterator interface of the host: the caller owns every iterator it is handed.
template <typename T>
class Iterator {
public:
  virtual ~Iterator() = default;
  virtual T next() = 0;
  virtual bool hasNext() = 0;
};

} // namespace vlm
