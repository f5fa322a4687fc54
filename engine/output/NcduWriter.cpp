/*
 * Streams a tree as ncdu's JSON export through one output buffer. The opening leaves the outer
 * array open, then either the kept disk scan or the plain graph is written as the root, and the
 * last bracket closes the array. Both walks keep an explicit stack of frames instead of recursing,
 * so deep trees do not use up the call stack. A folder is an array that begins with its own info
 * object; its closing bracket comes when its frame has no entries left.
 */
#include "engine/output/NcduWriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "engine/tree/DiskUsage.h"
#include "engine/text/NumberFormat.h"
#include "engine/io/OutputBuffer.h"
#include "engine/tree/TreeIndex.h"

namespace petalon {

namespace {

// As ncdu writes names: quote, backslash and control characters escaped, other bytes as they are
// (names need not be UTF-8, and ncdu reads the bytes back).
void appendName(std::string& out, std::string_view name) {
  static const char HEX[] = "0123456789abcdef";
  for (const char c : name) {
    // Where char is signed, bytes from 0x80 up would be negative and pass the b < 0x20 test below,
    // so the comparison needs the unsigned value.
    const auto b = static_cast<unsigned char>(c);
    switch (b) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\b': out += "\\b"; break;
    case '\f': out += "\\f"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    default:
      if (b < 0x20 || b == 0x7f) {
        out += "\\u00";
        out += HEX[b >> 4];
        out += HEX[b & 15];
      } else {
        out += c;
      }
    }
  }
}

// Starts with a comma, so the object must already hold a member; the key is written unescaped.
void appendNumber(std::string& out, const char* key, std::uint64_t value) {
  char buf[MAX_NUMBER_CHARS];
  out += ",\"";
  out += key;
  out += "\":";
  out.append(buf, formatUnsigned(buf, value));
}

std::uint64_t timestamp() {
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
    char* end = nullptr;
    const unsigned long long t = std::strtoull(epoch, &end, 10);
    // The variable counts only if the number runs to its end: "12x" stops at the x, and the clock
    // is used instead.
    if (end != epoch && *end == 0) return t;
  }
  return static_cast<std::uint64_t>(std::time(nullptr));
}

void writeOpening(OutputBuffer& ob) {
  std::string s = "[1,2,{\"progname\":\"petalon\",\"progver\":\"" PETALON_VERSION "\"";
  appendNumber(s, "timestamp", timestamp());
  s += "},\n";
  ob << std::string_view(s);
}

// One entry's info object, keys in ncdu's order.
void appendInfo(std::string& out, std::string_view name, const DiskEntry& e, std::uint64_t parentDevice) {
  out += "{\"name\":\"";
  appendName(out, name);
  out += '"';
  // The three early returns close the object themselves, so such entries carry no sizes, device or
  // link count.
  if (e.has(entry_flag::EXCLUDED)) {
    out += ",\"excluded\":\"pattern\"}";
    return;
  }
  if (e.failure == EntryFailure::Stat) {
    out += ",\"read_error\":true}";
    return;
  }
  if (e.has(entry_flag::REPEATED)) { // its contents are written under its first name
    out += '}';
    return;
  }
  if (e.apparentBytes) appendNumber(out, "asize", e.apparentBytes);
  if (e.diskBytes) appendNumber(out, "dsize", e.diskBytes);
  // Written only where the device differs from the parent folder's; entries without it share that
  // folder's device.
  if (e.device != parentDevice) appendNumber(out, "dev", e.device);
  // Folders are left out because on Unix file systems their link count can reflect subdirectories
  // rather than extra names.
  if (e.kind != EntryKind::Folder && e.links > 1) {
    appendNumber(out, "ino", e.inode);
    out += ",\"hlnkc\":true";
    appendNumber(out, "nlink", e.links);
  }
  if (e.failure == EntryFailure::Open || e.failure == EntryFailure::List) out += ",\"read_error\":true";
  if (e.has(entry_flag::OTHER_FS)) out += ",\"excluded\":\"otherfs\"";
  if (e.kind == EntryKind::Symlink || e.kind == EntryKind::Other) out += ",\"notreg\":true";
  out += '}';
}

// Decides whether an entry below the root is written as an array or as a bare object.
bool isFolder(const DiskEntry& e) { return e.kind == EntryKind::Folder && !e.has(entry_flag::EXCLUDED) && e.failure != EntryFailure::Stat; }

void writeScan(OutputBuffer& ob, const DiskUsage& usage) {
  struct Frame {
    const DiskFolder* folder;
    std::size_t next;
    std::uint64_t device;
  };
  std::string s = "[";
  // The complement differs from the root's device in every bit, so the comparison in appendInfo
  // cannot match and the root states its device.
  appendInfo(s, usage.rootName, usage.root, ~usage.root.device);
  std::vector<Frame> stack;
  if (usage.root.folder) stack.push_back({usage.root.folder, 0, usage.root.device});
  else s += ']';
  ob << std::string_view(s);
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == f.folder->entries.size()) {
      ob << ']';
      stack.pop_back();
      continue;
    }
    // The index moves on before any push, so the frame resumes at the next sibling once the
    // child's frame is popped.
    const DiskEntry& e = f.folder->entries[f.next++];
    s.assign(",\n");
    if (isFolder(e)) s += '[';
    appendInfo(s, f.folder->nameOf(e), e, f.device);
    // A folder without a listing gets no frame to close it, so its array ends here with just the
    // info object.
    if (isFolder(e) && !e.folder) s += ']';
    ob << std::string_view(s);
    // The push may move the stack's storage and leave f dangling; e lives outside the stack.
    if (isFolder(e) && e.folder) stack.push_back({e.folder, 0, e.device}); // f is not used after this
  }
}

// A tree from another input: leaves weigh their weight, rounded to whole bytes.
void writeGraph(OutputBuffer& ob, const InputTree& tree) {
  const TreeIndex index(*tree.graph);
  if (index.root() == TreeIndex::NONE) return;
  const auto bytesOf = [&](std::uint32_t id) -> std::uint64_t {
    const double w = tree.weights ? tree.weights->getNodeValue(vlm::node(id)) : 0.0;
    // Missing, negative and non-finite weights count as 0, and 2.5 becomes 3. The cap lies just
    // below 2^63, about 9.22e18, so llround's result fits.
    return std::isfinite(w) && w > 0 ? static_cast<std::uint64_t>(std::llround(std::min(w, 9.2e18))) : 0;
  };
  const auto isOwnBlocks = [&](std::uint32_t id) {
    return tree.fromDirectory && index.children(id).empty() && tree.names->getNodeValue(vlm::node(id)) == OWN_BLOCKS_NAME;
  };
  const auto info = [&](std::string& out, std::uint32_t id, std::uint64_t bytes) {
    out += "{\"name\":\"";
    appendName(out, tree.names->getNodeValue(vlm::node(id)));
    out += '"';
    if (bytes) {
      appendNumber(out, "asize", bytes);
      appendNumber(out, "dsize", bytes);
    }
    out += '}';
  };
  // A folder's own size comes from its own-blocks leaf, which the walk below skips so that it is
  // not written twice.
  const auto ownBytes = [&](std::uint32_t id) -> std::uint64_t {
    for (std::uint32_t c : index.children(id))
      if (isOwnBlocks(c)) return bytesOf(c);
    return 0;
  };
  struct Frame {
    std::uint32_t id;
    std::size_t next;
  };
  std::string s = "[";
  // Only the folder's own size goes here, not its total, since ncdu adds up the children itself.
  info(s, index.root(), index.children(index.root()).empty() ? bytesOf(index.root()) : ownBytes(index.root()));
  ob << std::string_view(s);
  std::vector<Frame> stack{{index.root(), 0}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    const auto children = index.children(f.id);
    if (f.next == children.size()) {
      ob << ']';
      stack.pop_back();
      continue;
    }
    const std::uint32_t c = children[f.next++];
    if (isOwnBlocks(c)) continue;
    s.assign(",\n");
    if (index.children(c).empty()) {
      info(s, c, bytesOf(c));
      ob << std::string_view(s);
      continue;
    }
    s += '[';
    info(s, c, ownBytes(c));
    ob << std::string_view(s);
    stack.push_back({c, 0}); // f is not used after this
  }
}

} // namespace

void writeNcdu(std::ostream& out, const InputTree& tree) {
  OutputBuffer ob(out);
  writeOpening(ob);
  // A kept scan takes precedence over the graph.
  if (tree.diskUsage) writeScan(ob, *tree.diskUsage);
  else writeGraph(ob, tree);
  ob << "]";
  ob.flush();
}

} // namespace petalon
