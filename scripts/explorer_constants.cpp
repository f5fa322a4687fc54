// Writes the explorer's constants script (engine/picture/ExplorerConstants.h) to the file named,
// or to standard output; the build embeds it in the page, and engine/explorer/constants.js is a
// copy of it:
//   build/bin/explorer_constants > engine/explorer/constants.js
#include <fstream>
#include <iostream>

#include "engine/picture/ExplorerConstants.h"

int main(int argc, char** argv) {
  const std::string script = petalon::explorerConstantsScript();
  if (argc < 2) {
    std::cout << script;
    return std::cout.good() ? 0 : 1;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << script;
  out.close();
  if (!out) std::cerr << argv[1] << ": cannot write the explorer's constants\n";
  return out ? 0 : 1;
}
