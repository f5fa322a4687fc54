#pragma once

#include <streambuf>
#include <string>

namespace petalon {

// A stream buffer in front of standard error that passes every message through printable():
// whatever a reader, the scan or the plug-in quotes, no control sequence reaches the terminal.
// Holds back a UTF-8 sequence cut by a flush until the rest arrives.
class TerminalSafeBuf : public std::streambuf {
public:
  explicit TerminalSafeBuf(std::streambuf* destination) : destination(destination) {}
  ~TerminalSafeBuf() override;
  TerminalSafeBuf(const TerminalSafeBuf&) = delete;
  TerminalSafeBuf& operator=(const TerminalSafeBuf&) = delete;
  std::streambuf* target() const { return destination; }

protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

private:
  void emit(bool all);
  std::streambuf* destination;
  std::string pending;
};

} // namespace petalon
