#pragma once

#include <string>

namespace petalon {

// Opens a file the command wrote with the desktop's viewer: $BROWSER (the first of its
// colon-separated commands, with %s standing for the file where it has one) for an explorer
// page, else xdg-open. Waits for the viewer and says on standard error when there is none or it
// failed; the file is kept either way.
void openWithViewer(const std::string& path, bool page);

// Where --open puts an explorer without -o: a new file in the user's cache folder
// ($XDG_CACHE_HOME/petalon or ~/.cache/petalon), else in the temporary folder, named after the
// input.
std::string keptExplorerPath(const std::string& input);

} // namespace petalon
