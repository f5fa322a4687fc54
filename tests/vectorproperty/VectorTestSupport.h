/*
 * Builds the fixtures and byte strings that the vector property tests share. A test attaches the
 * listener to properties of the small graph, and each notification then reads the property's
 * current text into one ordered list. Binary tests join the byte builders' output into a count and
 * its elements, then feed it to a property through a string stream or through the pipe-like
 * buffer, so the same bytes can be read with and without seeking.
 */
#pragma once

#include <memory>
#include <algorithm>
#include <cstdint>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "host/Velmora.h"
#include "tests/support/HostTestTools.h"

namespace vectortest {

using testsupport::drain;

using Doubles = std::vector<double>;
using Points = std::vector<vlm::Coord>;


// Keeps the order in which the iterator yields, so comparing the result with a list checks the
// order as well as the members.
template <typename T>
std::vector<unsigned int> ids(vlm::Iterator<T>* it) {
  std::vector<unsigned int> out;
  for (auto e : drain(it)) out.push_back(e.id);
  return out;
}

// Records every notification as a line, with the text of the element's value at that moment,
// so a test sees both the order and what the listener could observe.
class RecordingListener : public vlm::PropertyListener {
public:
  std::vector<std::string> events;

  // The text is read from the property during the callback, so a "before" line shows the old value
  // and the "after" line the new one.
  void beforeSetNodeValue(vlm::PropertyInterface* p, vlm::node n) override {
    events.push_back("before node " + std::to_string(n.id) + " " + p->getNodeStringValue(n));
  }
  void afterSetNodeValue(vlm::PropertyInterface* p, vlm::node n) override {
    events.push_back("after node " + std::to_string(n.id) + " " + p->getNodeStringValue(n));
  }
  void beforeSetEdgeValue(vlm::PropertyInterface* p, vlm::edge e) override {
    events.push_back("before edge " + std::to_string(e.id) + " " + p->getEdgeStringValue(e));
  }
  void afterSetEdgeValue(vlm::PropertyInterface* p, vlm::edge e) override {
    events.push_back("after edge " + std::to_string(e.id) + " " + p->getEdgeStringValue(e));
  }
  // No single element is concerned here, so the line carries the property's default value instead.
  void beforeSetAllNodeValue(vlm::PropertyInterface* p) override {
    events.push_back("before all nodes " + p->getNodeDefaultStringValue());
  }
  void afterSetAllNodeValue(vlm::PropertyInterface* p) override {
    events.push_back("after all nodes " + p->getNodeDefaultStringValue());
  }
  void beforeSetAllEdgeValue(vlm::PropertyInterface* p) override {
    events.push_back("before all edges " + p->getEdgeDefaultStringValue());
  }
  void afterSetAllEdgeValue(vlm::PropertyInterface* p) override {
    events.push_back("after all edges " + p->getEdgeDefaultStringValue());
  }
};

// A root graph with nodes 0..4, edges 0:0->1 1:1->2 2:2->3 3:3->4, and a sub-graph holding
// nodes 1, 2 and edge 1.
struct SmallGraph {
  std::unique_ptr<vlm::Graph> graph{vlm::newGraph()};
  std::vector<vlm::node> n;
  std::vector<vlm::edge> e;
  // A plain pointer that this struct does not delete; the constructor sets it.
  vlm::Graph* sub = nullptr;

  SmallGraph() {
    for (int i = 0; i < 5; ++i) n.push_back(graph->addNode());
    for (int i = 0; i < 4; ++i) e.push_back(graph->addEdge(n[i], n[i + 1]));
    sub = graph->addSubGraph("sub");
    // Only the edge is added by hand; nodes 1 and 2 come into the sub-graph as its ends.
    sub->addEdge(e[1]);
  }
};

// A stream that cannot seek and hands out a few bytes per refill, like a pipe.
class PipeBuf : public std::streambuf {
public:
  // The step must be at least 1, because a refill returns the first byte of the window it has just
  // set.
  explicit PipeBuf(std::string bytes, std::size_t step = 3) : bytes(std::move(bytes)), step(step) {}

protected:
  // Each refill exposes the next step bytes, or what is left: 7 bytes with a step of 3 arrive as
  // 3, 3 and 1.
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (pos >= bytes.size()) return traits_type::eof();
    const std::size_t n = std::min(step, bytes.size() - pos);
    // The window points straight into the stored string, so that string must not change while it
    // is being read.
    setg(bytes.data() + pos, bytes.data() + pos, bytes.data() + pos + n);
    pos += n;
    return traits_type::to_int_type(*gptr());
  }

private:
  std::string bytes;
  std::size_t step;
  std::size_t pos = 0;
};

// These copy the value's memory, so the bytes are in the machine's own order. The explicit length
// keeps zero bytes in the string.
inline std::string u32(std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
inline std::string f64(double v) { return std::string(reinterpret_cast<const char*>(&v), 8); }
inline std::string f32(float v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

inline std::string bytesOf(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Taking each byte as unsigned keeps both table indexes within 0 to 15; a negative char would
  // shift to a negative index.
  for (unsigned char c : s) {
    if (!out.empty()) out += ' ';
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out;
}

} // namespace vectortest
