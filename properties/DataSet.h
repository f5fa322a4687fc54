#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "properties/DataMem.h"

namespace vlm {

// A named parameter set: each entry is a boxed value of any type.
class DataSet {
public:
  DataSet() = default;
  DataSet(const DataSet&) = delete;
  DataSet& operator=(const DataSet&) = delete;

  // Stores a copy of value under key, replacing an entry of that name.
  template <typename T>
  void set(const std::string& key, const T& value) {
    auto box = std::make_unique<TypedValueContainer<T>>(value);
    for (auto& entry : _entries)
      if (entry.first == key) {
        entry.second = std::move(box);
        return;
      }
    _entries.emplace_back(key, std::move(box));
  }

  // Copies the first entry named exactly key into value; false (value untouched) when there is
  // no such entry or it holds another type.
  template <typename T>
  bool get(const std::string& key, T& value) const {
    for (const auto& entry : _entries)
      if (entry.first == key) {
        const auto* box = dynamic_cast<const TypedValueContainer<T>*>(entry.second.get());
        if (!box) return false;
        value = box->value;
        return true;
      }
    return false;
  }

  bool exists(const std::string& key) const {
    for (const auto& entry : _entries)
      if (entry.first == key) return true;
    return false;
  }

  void remove(const std::string& key) {
    for (auto it = _entries.begin(); it != _entries.end(); ++it)
      if (it->first == key) {
        _entries.erase(it);
        return;
      }
  }

  std::vector<std::string> keys() const {
    std::vector<std::string> names;
    for (const auto& entry : _entries) names.push_back(entry.first);
    return names;
  }

private:
  std::vector<std::pair<std::string, std::unique_ptr<DataMem>>> _entries;
};

} // namespace vlm
