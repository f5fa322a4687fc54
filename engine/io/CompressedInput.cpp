#include "engine/io/CompressedInput.h"

#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <new>

#include "engine/io/InputError.h"

namespace petalon {

namespace {
constexpr std::size_t OUTPUT_STEP = 1 << 16;
} // namespace

Compression compressionOf(std::string_view s) {
  if (s.size() >= 2 && s[0] == '\x1f' && s[1] == '\x8b') return Compression::Gzip;
  if (s.size() >= 4 && s.substr(0, 4) == std::string_view("\x28\xb5\x2f\xfd", 4)) return Compression::Zstd;
  return Compression::None;
}

const char* compressionName(Compression c) {
  switch (c) {
  case Compression::Gzip: return "gzip";
  case Compression::Zstd: return "zstd";
  case Compression::None: break;
  }
  return "uncompressed";
}

struct Decompressor::State {
  Compression kind;
  std::string source;
  std::uint64_t maxBytes;
  std::uint64_t consumed = 0; // compressed bytes taken, for the place of a fault
  bool ended = true;          // at the end of a gzip member or a zstd frame
  z_stream z{};
  ZSTD_DStream* zstd = nullptr;

  ~State() {
    if (kind == Compression::Gzip) inflateEnd(&z);
    if (zstd) ZSTD_freeDStream(zstd);
  }

  [[noreturn]] void damaged(const std::string& what) const {
    throw InputError(source + ": the " + compressionName(kind) + " data is damaged at compressed byte " + std::to_string(consumed) +
                     " (" + what + "); expected a whole " + compressionName(kind) + " stream, as `" +
                     (kind == Compression::Gzip ? "gzip -t" : "zstd -t") + "` checks");
  }

  void checkLimit(const InputText& out) const {
    if (out.size() > maxBytes)
      throw InputError(source + ": the input, uncompressed, is longer than " + std::to_string(maxBytes) +
                       " bytes, the most --max-input-bytes allows; give a larger --max-input-bytes to read it");
  }

  // Room for the next output after out's size, within the limit.
  void makeRoom(InputText& out) const {
    checkLimit(out);
    if (out.capacity() - out.size() < OUTPUT_STEP) out.reserve(std::max(2 * out.capacity(), out.size() + OUTPUT_STEP));
  }
};

Decompressor::Decompressor(Compression kind, std::string source, std::uint64_t maxBytes)
    : state(std::make_unique<State>()) {
  state->kind = kind;
  state->source = std::move(source);
  state->maxBytes = maxBytes;
  if (kind == Compression::Gzip) {
    // 15 + 16: a gzip header and trailer around the deflate data, with the largest window.
    if (inflateInit2(&state->z, 15 + 16) != Z_OK) throw std::bad_alloc();
  } else {
    state->zstd = ZSTD_createDStream();
    if (!state->zstd) throw std::bad_alloc();
    ZSTD_initDStream(state->zstd);
  }
}

Decompressor::~Decompressor() = default;

void Decompressor::feed(const char* bytes, std::size_t n, InputText& out) {
  State& s = *state;
  if (s.kind == Compression::Gzip) {
    z_stream& z = s.z;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes));
    z.avail_in = static_cast<uInt>(n);
    while (z.avail_in > 0) {
      // A gzip file may hold several members one after the other (`cat a.gz b.gz`): each is read.
      if (s.ended) {
        if (inflateReset(&z) != Z_OK) s.damaged("cannot restart");
        s.ended = false;
      }
      s.makeRoom(out);
      z.next_out = reinterpret_cast<Bytef*>(out.data() + out.size());
      z.avail_out = static_cast<uInt>(std::min<std::size_t>(out.capacity() - out.size(), 1u << 30));
      const uInt before = z.avail_in;
      const std::size_t room = z.avail_out;
      const int r = inflate(&z, Z_NO_FLUSH);
      s.consumed += before - z.avail_in;
      out.setSize(out.size() + (room - z.avail_out));
      if (r == Z_STREAM_END) s.ended = true;
      else if (r == Z_MEM_ERROR) throw std::bad_alloc();
      else if (r != Z_OK && r != Z_BUF_ERROR) s.damaged(z.msg ? z.msg : "zlib error " + std::to_string(r));
    }
    s.checkLimit(out);
    return;
  }
  ZSTD_inBuffer in{bytes, n, 0};
  // Until the input is taken and the decoder has no output waiting (it filled the room it had).
  for (bool full = true; in.pos < in.size || full;) {
    s.makeRoom(out);
    ZSTD_outBuffer o{out.data() + out.size(), out.capacity() - out.size(), 0};
    const std::size_t before = in.pos;
    const std::size_t r = ZSTD_decompressStream(s.zstd, &o, &in);
    s.consumed += in.pos - before;
    out.setSize(out.size() + o.pos);
    if (ZSTD_isError(r)) s.damaged(ZSTD_getErrorName(r));
    full = o.pos == o.size;
    if (in.pos > before || o.pos > 0) s.ended = r == 0; // 0: a frame has ended and nothing is pending
  }
  s.checkLimit(out);
}

void Decompressor::finish() const {
  const State& s = *state;
  if (!s.ended)
    throw InputError(s.source + ": the " + std::string(compressionName(s.kind)) + " data ends early, after " + std::to_string(s.consumed) +
                     " compressed bytes; the file is cut short (was it still being written?)");
}

std::string compressionLibraries() {
  return std::string("zlib ") + zlibVersion() + ", zstd " + ZSTD_versionString();
}

} // namespace petalon
