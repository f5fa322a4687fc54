/*
 * Cuts major and minor numbers out of a plug-in's release texts anew on each call.
 */
#include "host/Plugin.h"

namespace vlm {

namespace {
// The n-th dot-separated field of a release text ("4.10.0": 0 -> "4", 1 -> "10").
std::string releaseField(const std::string& release, int n) {
  std::size_t begin = 0;
  for (int i = 0; i < n; ++i) {
    begin = release.find('.', begin);
    // Too few fields count as zero: "4" has minor "0".
    if (begin == std::string::npos) return "0";
    ++begin;
  }
  // Without a further dot the length is huge, and substr stops at the end.
  return release.substr(begin, release.find('.', begin) - begin);
}
} // namespace

std::string Plugin::major() const { return releaseField(release(), 0); }
std::string Plugin::minor() const { return releaseField(release(), 1); }
std::string Plugin::velmoraMajor() const { return releaseField(velmoraRelease(), 0); }
std::string Plugin::velmoraMinor() const { return releaseField(velmoraRelease(), 1); }

} // namespace vlm
