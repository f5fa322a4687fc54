#pragma once

#include <cstddef>
#include <cstdint>

namespace petalon {

// A stream buffer over a file of its own can take text at offsets, from any thread: a writer that
// formats in chunks then writes each chunk as soon as the ones before it are formatted, from
// whichever thread is free, instead of handing them all to one thread in order. Streams in order (pipes, terminals, a shared
// descriptor) do not offer it.
class PositionalWrites {
public:
  // Sends what is buffered and returns the offset where the next byte would go, or -1 when only
  // writes in order can be taken now (a failed stream).
  virtual std::int64_t beginPositional() = 0;
  // Writes all of [text, text + size) at offset; may be called from any thread. Returns 0 or errno.
  virtual int writeAt(const char* text, std::size_t size, std::int64_t offset) = 0;
  // The stream continues in order at `end`; a non-zero error fails it as a failed write would.
  virtual void endPositional(std::int64_t end, int error) = 0;

protected:
  ~PositionalWrites() = default;
};

} // namespace petalon
