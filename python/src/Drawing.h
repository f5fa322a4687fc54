#pragma once

// What the Python module does with the engine: a tree read from a file, a JSON text or columns in
// memory, laid out once, then written in any format or read back as a table of nodes.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include "cli/Options.h"
#include "engine/input/ColumnsReader.h"
#include "engine/tree/InputTree.h"

namespace petalon::python {

// Where the tree comes from: a path (a file of any input kind, or a folder), a JSON document, or
// the columns of a table.
struct Source {
  enum class Kind { Path, Json, Columns } kind = Kind::Path;
  std::string name; // the path, or how messages name the data ("DataFrame")
  std::string json;
  std::vector<MemoryColumn> columns;
  std::size_t rows = 0;
};

// A bad argument, said as the command says it (without its "petalon: " and its pointer to --help).
class UsageError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// One value per node, by node id.
struct NodeTable {
  std::vector<std::uint32_t> id;
  std::vector<std::int64_t> parent; // -1: the root
  std::vector<std::string> name;
  std::vector<std::uint32_t> depth;
  std::vector<double> weight, value, startAngle, endAngle, innerRadius, outerRadius;
};

class Drawing {
public:
  // Reads the source with the command's options (its long options and their values, as on its
  // command line, without INPUT and -o) and lays it out with the module at modulePath. Throws
  // UsageError, InputError or LayoutError with the command's message.
  // betweenSteps runs after the read and after the layout, and during a folder's scan (the module
  // checks for Ctrl-C there): what it throws stops the run.
  Drawing(Source source, const std::vector<std::string>& arguments, const std::string& modulePath,
          const std::function<void()>& betweenSteps = {});

  // The warnings the command prints on standard error, without its "petalon: ".
  const std::vector<std::string>& warnings() const { return tree.warnings; }
  // What the reader could not read (a scan), or empty.
  const std::string& incomplete() const { return tree.incomplete; }

  // The output in that format (a --format name; empty: told by the path's extension), replaced
  // atomically as the command replaces it.
  void write(const std::string& path, const std::string& format) const;
  // The output in that format, in memory.
  std::string render(const std::string& format) const;

  std::size_t nodeCount() const { return tree.graph->numberOfNodes(); }
  NodeTable nodes() const;
  // Each node's outline (x, y pairs, layout units), by node id.
  std::vector<std::vector<double>> polygons() const;

private:
  const Format& outputFormat(const std::string& path, const std::string& format) const;

  Options options;
  InputTree tree;
};

} // namespace petalon::python
