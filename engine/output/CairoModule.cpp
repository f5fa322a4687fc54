/*
 * Finds, opens and caches the module that measures and draws text for pictures. A module linked in
 * wins over a path that was set, which wins over the default locations. The choice must be made
 * before the first successful cairoModule() call, since that result is kept for the rest of the
 * run. When loading fails, pictureTextWidths() falls back to estimated widths, while direct
 * callers of cairoModule() get the exception.
 */
#include "engine/output/CairoModule.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "engine/text/QuotedText.h"
#include "engine/picture/LabelPolicy.h"

namespace petalon {

namespace {

// useCairoModule's, which may be called while statics are made.
std::string& chosenPath() {
  // Built on first call, so a static initializer in another source file can set the path safely
  // whatever the initialization order.
  static std::string path;
  return path;
}

const CairoModule*& linkedModule() {
  static const CairoModule* module = nullptr;
  return module;
}

std::string executableFolder() {
  std::vector<char> buf(4096);
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return ".";
  // readlink does not end the text with a null, so its length comes from n.
  const std::string exe(buf.data(), static_cast<std::size_t>(n));
  const auto slash = exe.find_last_of('/');
  return slash == std::string::npos ? "." : exe.substr(0, slash);
}

// Beside the command as installed, else in the build tree.
std::string defaultModulePath() {
  const std::string folder = executableFolder();
  const std::string installed = folder + "/" PETALON_INSTALLED_CAIRO_RELPATH;
  struct stat st;
  if (::stat(installed.c_str(), &st) == 0) return installed;
  const std::string built = folder + "/" PETALON_BUILD_CAIRO_RELPATH;
  if (::stat(built.c_str(), &st) == 0) return built;
  // Neither file exists: the installed path is returned so that the load error names the expected
  // place.
  return installed;
}

const CairoModule& load() {
  const std::string path = chosenPath().empty() ? defaultModulePath() : chosenPath();
  // Never closed: the widths and fonts it makes live until the end of the run.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) throw std::runtime_error(std::string("cannot load the picture module: ") + ::dlerror());
  using Entry = const CairoModule* (*)();
  const auto entry = reinterpret_cast<Entry>(::dlsym(handle, CAIRO_MODULE_ENTRY));
  if (!entry) throw std::runtime_error("the picture module " + path + " has no " + CAIRO_MODULE_ENTRY);
  return *entry();
}

} // namespace

void reportUnshownCharacters(const TextWidths& widths, const char* consequence) {
  static bool said = false;
  const TextWidths::Unshown unshown = widths.unshownCharacters();
  // An empty result leaves said unset, so a later picture can still be reported.
  if (said || unshown.count == 0) return;
  said = true;
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(unshown.first));
  std::cerr << "petalon: no installed font has " << code << " (in " << excerpt(unshown.in) << ")";
  // The first character is already named, so a count of 3 adds "nor 2 other characters".
  if (unshown.count > 1)
    std::cerr << " nor " << unshown.count - 1 << (unshown.count == 2 ? " other character" : " other characters");
  std::cerr << ": " << consequence << '\n';
}

const CairoModule& cairoModule() {
  static std::mutex loading;
  static const CairoModule* loaded = nullptr;
  const std::lock_guard lock(loading);
  // If load() throws, loaded stays null and the next call tries again.
  if (!loaded) loaded = linkedModule() ? linkedModule() : &load();
  return *loaded;
}

void useCairoModule(std::string path) { chosenPath() = std::move(path); }

// Keeps only the address, so linkedIn must outlive every use of the module.
void useCairoModule(const CairoModule& linkedIn) { linkedModule() = &linkedIn; }

std::unique_ptr<TextWidths> pictureTextWidths() {
  try {
    // A std::runtime_error from makeTextWidths itself also leads to the estimate; other exception
    // types pass through to the caller.
    return cairoModule().makeTextWidths();
  } catch (const std::runtime_error& e) {
    static bool said = false;
    if (!said) std::cerr << "petalon: " << e.what() << "; label widths are estimated, and may not fit\n";
    said = true;
    return std::make_unique<EstimatedWidths>();
  }
}

} // namespace petalon
