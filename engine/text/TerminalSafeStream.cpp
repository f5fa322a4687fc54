/*
 * Written text gathers in `pending`; emit passes it through printable to `destination`, holding
 * back a UTF-8 sequence cut short at its end.
 */
#include "engine/text/TerminalSafeStream.h"

#include "engine/text/QuotedText.h"

namespace petalon {

TerminalSafeBuf::~TerminalSafeBuf() {
  // No more bytes can complete a cut sequence now, so it goes out too, escaped.
  emit(true);
  destination->pubsync();
}

void TerminalSafeBuf::emit(bool all) {
  const std::size_t n = all ? pending.size() : completeLength(pending);
  if (n == 0) return;
  const std::string safe = printable(std::string_view(pending).substr(0, n), true);
  destination->sputn(safe.data(), static_cast<std::streamsize>(safe.size()));
  pending.erase(0, n);
}

TerminalSafeBuf::int_type TerminalSafeBuf::overflow(int_type c) {
  if (!traits_type::eq_int_type(c, traits_type::eof())) pending += traits_type::to_char_type(c);
  if (pending.size() >= 4096) emit(false);
  return traits_type::not_eof(c);
}

std::streamsize TerminalSafeBuf::xsputn(const char* s, std::streamsize n) {
  pending.append(s, static_cast<std::size_t>(n));
  if (pending.size() >= 4096) emit(false);
  return n;
}

int TerminalSafeBuf::sync() {
  // A flush between the two bytes of "é" keeps the first pending, rather than escaping it as
  // invalid.
  emit(false);
  return destination->pubsync();
}

} // namespace petalon
