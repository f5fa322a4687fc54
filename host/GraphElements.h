/*
 * Gives nodes and edges separate handle types around one integer id, with ordering, equality and
 * hashing all taken from that id, so handles can be sorted or used as container keys.
 */
#pragma once

#include <climits>
#include <compare>
#include <functional>

namespace vlm {

// Node and edge handles: one id each; UINT_MAX marks the invalid element.
inline constexpr unsigned int INVALID_ID = UINT_MAX;

struct node {
  unsigned int id = INVALID_ID;
  constexpr node() = default;
  // Explicit, so a bare integer does not silently become a node; a default-constructed handle
  // stays invalid.
  constexpr explicit node(unsigned int i) : id(i) {}
  constexpr bool isValid() const { return id != INVALID_ID; }
  friend constexpr auto operator<=>(const node&, const node&) = default;
};

struct edge {
  unsigned int id = INVALID_ID;
  constexpr edge() = default;
  constexpr explicit edge(unsigned int i) : id(i) {}
  constexpr bool isValid() const { return id != INVALID_ID; }
  friend constexpr auto operator<=>(const edge&, const edge&) = default;
};

} // namespace vlm

template <>
struct std::hash<vlm::node> {
  std::size_t operator()(vlm::node n) const noexcept { return std::hash<unsigned int>{}(n.id); }
};
template <>
struct std::hash<vlm::edge> {
  std::size_t operator()(vlm::edge e) const noexcept { return std::hash<unsigned int>{}(e.id); }
};
