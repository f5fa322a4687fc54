#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/io/InputText.h"

namespace petalon {

// How an input's bytes are compressed, told by their first bytes: exports are often piped
// through gzip (`ncdu -o- / | gzip`), and ncdu 2 writes zstd with -c.
enum class Compression { None, Gzip, Zstd };

// The compression whose magic bytes begin text, or None. Needs the first four bytes (fewer only
// at the end of the input).
Compression compressionOf(std::string_view firstBytes);
const char* compressionName(Compression c);
// "zlib 1.2.13, zstd 1.5.4": the libraries that decompress, as loaded (for --version).
std::string compressionLibraries();

// Turns compressed bytes, fed in pieces as they are read, into the input's text, refusing more
// than maxBytes of it: the limit counts what the input holds, not what it takes on disk.
class Decompressor {
public:
  Decompressor(Compression kind, std::string source, std::uint64_t maxBytes);
  ~Decompressor();
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;

  // Adds what the bytes decompress to after out's size. Throws InputError for damaged data.
  void feed(const char* bytes, std::size_t n, InputText& out);
  // The input has ended: throws InputError when it ended inside the compressed data.
  void finish() const;

private:
  struct State;
  std::unique_ptr<State> state;
};

} // namespace petalon
