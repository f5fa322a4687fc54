/*
 * Lays out a tree once, at construction, and then serves files, in-memory output and plain tables
 * from that kept result. The constructor passes the caller's arguments through the command's own
 * parser, turns the source into pipeline input and keeps the resulting tree with its options. The
 * const methods then read those two members without running the layout again. Written and rendered
 * output both settle the format first and share one writer.
 */
#include "python/src/Drawing.h"

#include <cmath>
#include <mutex>
#include <numbers>
#include <sstream>

#include "engine/pipeline/Pipeline.h"
#include "engine/input/JsonReader.h"
#include "engine/io/AtomicOutput.h"
#include "engine/io/InputError.h"
#include "engine/io/ThreadCount.h"
#include "engine/pipeline/PluginRunner.h"
#include "engine/tree/LayoutResult.h"
#include "engine/tree/ParentTable.h"
#include "engine/tree/SectorGeometry.h"
#include "engine/tree/TreeOrder.h"

namespace petalon::python {

namespace {

// The command's message without what only a shell user can act on.
std::string withoutCommandFrame(std::string message) {
  // Searching backwards from position 0 can match only at the very start, so the same words later
  // in the message stay. The 9 is the length of the prefix, colon and space included.
  if (message.rfind("petalon: ", 0) == 0) message.erase(0, 9);
  const auto help = message.find("\nRun with --help");
  if (help != std::string::npos) message.resize(help);
  while (!message.empty() && message.back() == '\n') message.pop_back();
  return message;
}

// The largest image cairo draws (as the command's check).
constexpr double MAX_PNG_PIXELS = 32767;

} // namespace

Drawing::Drawing(Source source, const std::vector<std::string>& arguments, const std::string& modulePath,
                 const std::function<void()>& betweenSteps) {
  // The command's parser, on the command line that reads this source. The picture options are
  // checked as for a PNG, the format that takes them all; each output then uses those it takes.
  std::vector<std::string> argv{"petalon", source.name};
  if (source.kind == Source::Kind::Json) argv.insert(argv.end(), {"--input-format", "json"});
  if (source.kind == Source::Kind::Columns) argv.insert(argv.end(), {"--input-format", "csv"});
  argv.insert(argv.end(), {"--format", "png", "-o", "figure.png"});
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // These pointers borrow the strings' buffers, so argv must not change from here until parsing is
  // done.
  std::vector<const char*> pointers;
  for (const std::string& a : argv) pointers.push_back(a.c_str());
  // Parsing inside a lambda drops the lock as soon as the result is returned; the long pipeline
  // run below happens outside it.
  ParseResult parsed = [&] {
    // The parser keeps its place in globals (getopt's), and threads may draw at once.
    static std::mutex parsing;
    std::lock_guard lock(parsing);
    return parseCommandLine(static_cast<int>(pointers.size()), pointers.data());
  }();
  if (!parsed.options) {
    // Bad input keeps its own exception type; any other status that comes without options is
    // raised as a usage error.
    if (parsed.exitStatus == ExitStatus::BadInput) throw InputError(withoutCommandFrame(parsed.message));
    throw UsageError(withoutCommandFrame(parsed.message));
  }
  options = std::move(*parsed.options);
  // Set after the parsed options are moved in, since that move would overwrite them.
  options.pluginPath = modulePath;
  options.directory.poll = betweenSteps;

  RunEvents events;
  // The test matters because calling an empty std::function throws. Capturing by reference is
  // enough, as events does not outlive this constructor.
  if (betweenSteps) events.phaseDone = [&](std::string_view, const InputTree&) { betweenSteps(); };
  petalon::Source input = source.kind == Source::Kind::Path ? petalon::Source::path(source.name)
                          : source.kind == Source::Kind::Json
                              ? petalon::Source::bytes(std::move(source.json), source.name)
                              : petalon::Source::tree(readColumnsTree(source.columns, source.rows, source.name, options.read));
  // No destination is given, so the run leaves just the tree, which the output methods write
  // later.
  tree = runPipeline(std::move(input), options, Destination::none(), events).tree;
}

const Format& Drawing::outputFormat(const std::string& path, const std::string& format) const {
  const Format* f = nullptr;
  // An explicit format wins over the path's ending, which is consulted only when format is empty.
  if (!format.empty()) {
    f = findFormat(Direction::Output, format);
    if (!f) throw UsageError("format " + format + ": expected " + formatNames(Direction::Output));
  } else {
    f = formatForPath(Direction::Output, path);
    if (!f) throw UsageError(path + ": cannot tell the output format from the name; give format= one of " +
                             formatNames(Direction::Output));
  }
  // Checked per output because the limit binds PNG alone: 32767 passes and 32768 throws, while
  // another format accepts either here.
  if (f->name == "png" && options.picture.sizePx > MAX_PNG_PIXELS)
    throw UsageError("--size: a PNG is at most " + std::to_string(int(MAX_PNG_PIXELS)) + " pixels wide");
  return *f;
}

void Drawing::write(const std::string& path, const std::string& format) const {
  const Format& f = outputFormat(path, format);
  writeLaidOut(tree, options, f, Destination::path(path));
}

std::string Drawing::render(const std::string& format) const {
  const Format& f = outputFormat("", format);
  return writeLaidOut(tree, options, f, Destination::memory());
}

NodeTable Drawing::nodes() const {
  const vlm::Graph& graph = *tree.graph;
  const ParentTable parents(graph);
  // The JSON output's angles and rings, by the same derivation.
  const LayoutGeometry geometry =
      layoutGeometry(TreeOrder(graph), tree.weights, tree.equalThickness ? RingRule::EqualThickness : RingRule::EqualArea);
  const std::vector<vlm::node>& all = graph.nodes();
  NodeTable t;
  const std::size_t n = all.size();
  t.id.reserve(n);
  t.parent.reserve(n);
  t.name.reserve(n);
  t.depth.reserve(n);
  for (auto* v : {&t.weight, &t.value, &t.startAngle, &t.endAngle, &t.innerRadius, &t.outerRadius}) v->reserve(n);
  for (const vlm::node node : all) {
    const std::uint32_t id = node.id;
    t.id.push_back(id);
    const std::uint32_t parent = parents.parent(id);
    // The signed 64-bit column holds any 32-bit id beside the -1 that marks a node without a
    // parent.
    t.parent.push_back(parent == ParentTable::NONE ? -1 : std::int64_t(parent));
    t.name.push_back(tree.names ? tree.names->getNodeValue(node) : std::string());
    t.depth.push_back(parents.depth(id));
    t.weight.push_back(tree.weights ? tree.weights->getNodeValue(node) : NAN);
    // Ids beyond the end of the totals get NaN, so with five totals id 5 has no value. Each pass
    // appends one entry to every column, which keeps the rows aligned.
    t.value.push_back(id < tree.inputTotals.size() ? tree.inputTotals[id] : NAN);
    const SectorSpan span = geometry.span(id);
    // Radii depend on depth alone, so nodes of equal depth share a ring.
    const RingSpan ring = geometry.ring(parents.depth(id));
    t.startAngle.push_back(span.start);
    t.endAngle.push_back(span.end);
    t.innerRadius.push_back(ring.inner);
    t.outerRadius.push_back(ring.outer);
  }
  return t;
}

std::vector<std::vector<double>> Drawing::polygons() const {
  const LayoutResult result(*tree.graph);
  std::vector<std::vector<double>> out;
  out.reserve(tree.graph->numberOfNodes());
  for (const vlm::node node : tree.graph->nodes()) {
    // The row is added before the polygon check, so a node without one still has an empty row and
    // the order matches nodes().
    std::vector<double>& xy = out.emplace_back();
    if (!result.polygons()) continue;
    for (const vlm::Coord& p : result.polygons()->getNodeValue(node)) {
      // Points are flattened to x, y pairs and the third component is dropped: (1,2,0), (3,4,0)
      // becomes 1, 2, 3, 4.
      xy.push_back(p[0]);
      xy.push_back(p[1]);
    }
  }
  return out;
}

} // namespace petalon::python
