#pragma once

#include <string>

#include <simdjson.h>

namespace petalon {

// "a number", "an object": how messages name what a JSON value is.
inline const char* jsonTypeName(simdjson::dom::element_type t) {
  using T = simdjson::dom::element_type;
  switch (t) {
  case T::ARRAY: return "an array";
  case T::OBJECT: return "an object";
  case T::INT64:
  case T::UINT64:
  case T::DOUBLE: return "a number";
  case T::STRING: return "a string";
  case T::BOOL: return "a boolean";
  case T::NULL_VALUE: return "null";
  }
  return "a value";
}

// What the refusal of a weight adds when it is text: the size as a person reads it ("3.9G") is
// what lsblk and findmnt write without -b.
inline std::string textWeightHint(simdjson::dom::element value) {
  return value.is_string() ? " (a weight is a number, not text: lsblk and findmnt write sizes in bytes with -b)" : "";
}

} // namespace petalon
