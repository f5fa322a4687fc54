#pragma once

namespace vlm {

// Base of every boxed value; a box handed out is owned by the receiver.
class DataMem {
public:
  virtual ~DataMem() = default;
};

// The box of one value of TYPE.
template <typename TYPE>
class TypedValueContainer : public DataMem {
public:
  TYPE value;
  TypedValueContainer() = default;
  explicit TypedValueContainer(const TYPE& val) : value(val) {}
  ~TypedValueContainer() override = default;
};

} // namespace vlm
