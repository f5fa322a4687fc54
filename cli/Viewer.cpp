/*
 * Composes the path of a page to be kept and hands a written file to a desktop program. The path
 * function creates the cache folder it settles on but not the file. The opening function builds an
 * argument list, spawns the program and blocks until it ends. Settings come from the environment
 * at each call.
 */
#include "cli/Viewer.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

extern char** environ;

namespace petalon {

namespace {

// The folder and the folders above it, as mkdir -p makes them; false when it is no folder.
bool makeFolders(const std::string& path) {
  // Tries each prefix in turn: "/home/u/x" gives "/home", "/home/u", then the whole path once find
  // returns npos. Starting at 1 skips the leading slash, which would give an empty prefix. EEXIST
  // also passes for a plain file, hence the stat below.
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(path.c_str(), W_OK) == 0;
}

std::string environment(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

} // namespace

std::string keptExplorerPath(const std::string& input) {
  std::string folder;
  if (const std::string cache = environment("XDG_CACHE_HOME"); !cache.empty() && cache[0] == '/') folder = cache + "/petalon";
  else if (const std::string home = environment("HOME"); !home.empty() && home[0] == '/') folder = home + "/.cache/petalon";
  if (folder.empty() || !makeFolders(folder)) {
    folder = environment("TMPDIR");
    if (folder.empty() || folder[0] != '/') folder = "/tmp";
  }
  std::string name = input == "-" ? "stdin" : input.substr(input.find_last_of('/') == std::string::npos ? 0 : input.find_last_of('/') + 1);
  // Cuts at the first dot, so "data.tar.gz" gives "data"; a leading dot does not count, and
  // ".config" stays whole.
  if (const std::size_t dot = name.find('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  if (name.empty() || name == "." || name == "..") name = "tree";
  const auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return folder + "/" + name + "-" + std::to_string(stamp) + "-" + std::to_string(::getpid()) + ".html";
}

void openWithViewer(const std::string& path, bool page) {
  std::vector<std::string> command;
  const std::string browser = page ? environment("BROWSER") : std::string();
  if (!browser.empty()) {
    std::string first = browser.substr(0, browser.find(':'));
    // "firefox --new-window %s": words, the file in place of %s or after them.
    bool placed = false;
    // The path goes in after the split, so spaces in it do not break it into several arguments.
    // Doubled spaces give empty words, which are dropped.
    for (std::size_t start = 0; start < first.size();) {
      const std::size_t space = std::min(first.find(' ', start), first.size());
      std::string word = first.substr(start, space - start);
      if (const std::size_t at = word.find("%s"); at != std::string::npos) {
        word.replace(at, 2, path);
        placed = true;
      }
      if (!word.empty()) command.push_back(word);
      start = space + 1;
    }
    if (!placed) command.push_back(path);
  }
  if (command.empty()) command = {"xdg-open", path};
  // These pointers lead into the strings of command, which must stay unchanged until the spawn.
  std::vector<char*> argv;
  for (std::string& a : command) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (const int failed = ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ); failed != 0) {
    std::cerr << "petalon: no viewer to open " << path << " (" << command.front() << ": " << std::strerror(failed)
              << (browser.empty() ? "; install xdg-utils" : "; check BROWSER") << "); the file is kept" << std::endl;
    return;
  }
  int status = 0;
  // A signal can interrupt the wait; without the retry, status would still be 0 and read as
  // success.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    std::cerr << "petalon: " << command.front() << " could not open " << path << "; the file is kept" << std::endl;
}

} // namespace petalon
