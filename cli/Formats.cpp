/*
 * Keeps one table of the input and output formats and answers questions about it by name, by file
 * extension and by option. Each row ties a format's name, extensions and accepted options to a
 * small function that turns the parsed Options into a call of one reader or writer. The command
 * line parser picks a row with findFormat or formatForPath and tests the given options with
 * takesOption; the chosen row's function then does the reading or writing. The rows are constants
 * that last for the whole run, so pointers to them can be kept and compared.
 */
#include "cli/Formats.h"

#include <unistd.h>

#include <algorithm>
#include <iostream>

#include "cli/Options.h"
#include "engine/input/CsvReader.h"
#include "engine/input/DirectoryReader.h"
#include "engine/input/GuessedInput.h"
#include "engine/input/JsonReader.h"
#include "engine/output/HtmlWriter.h"
#include "engine/output/CairoWriter.h"
#include "engine/output/JsonWriter.h"
#include "engine/output/NcduWriter.h"
#include "engine/io/OrderedChunks.h"
#include "engine/output/SvgWriter.h"
#include "engine/output/TsvWriter.h"

namespace petalon {

namespace {

// Options are listed by their long spelling, which is what takesOption compares. Putting an option
// in one of these lists restricts it: the parser then refuses it unless a chosen format lists it.
// An option found in no list is accepted with every format.
constexpr std::string_view TABLE_OPTIONS[] = {"--weight",      "--count",        "--path",         "--path-column",
                                              "--path-separator", "--name-column", "--path-missing", "--missing-name",
                                              "--branch-values", "--root-name",   "--max-input-bytes"};
// A .json file may hold an ncdu export: its option too, refused by the reader for other content.
constexpr std::string_view JSON_OPTIONS[] = {"--weight",        "--count",       "--path",         "--path-column",
                                             "--path-separator", "--name-column", "--path-missing", "--missing-name",
                                             "--branch-values", "--root-name",   "--max-input-bytes", "--apparent-size",
                                             "--children-key",  "--name-key",    "--json-root"};
constexpr std::string_view NCDU_OPTIONS[] = {"--apparent-size", "--max-input-bytes"};
constexpr std::string_view DIRECTORY_OPTIONS[] = {"--apparent-size", "--one-file-system", "--exclude", "--exclude-from"};
constexpr std::string_view PICTURE_OPTIONS[] = {"--size",      "--min-font",  "--color-by", "--max-depth",
                                                "--min-angle", "--no-labels", "--title"};
// The explorer sizes itself to the window and shows every level as the user zooms; its data
// file carries what its page would.
constexpr std::string_view EXPLORER_OPTIONS[] = {"--min-font", "--color-by", "--title"};
// The same options as PICTURE_OPTIONS with --dpi added. A new picture option that should also work
// for PNG has to be entered in both lists.
constexpr std::string_view PNG_OPTIONS[] = {"--size",      "--min-font",  "--color-by", "--max-depth",
                                            "--min-angle", "--no-labels", "--title",    "--dpi"};

// The order of rows is visible: names and labels appear in help and error messages in this order,
// and the earlier row wins when two extensions of equal length match. A name may occur once per
// direction, as json, tsv and ncdu do, so a lookup needs the direction as well. Input rows fill
// the reader function, output rows leave it null and fill the writer.
const Format FORMATS[] = {
    {"json", Direction::Input, {"json"}, "JSON", JSON_OPTIONS,
     [](const Options& o) { return readJsonFile(o.input, o.read, o.maxInputBytes); }},
    {"csv", Direction::Input, {"csv"}, "CSV", TABLE_OPTIONS,
     [](const Options& o) { return readCsvFile(o.input, ',', o.read, o.maxInputBytes); }},
    {"tsv", Direction::Input, {"tsv", "tab"}, "TSV", TABLE_OPTIONS,
     [](const Options& o) { return readCsvFile(o.input, '\t', o.read, o.maxInputBytes); }},
    {"ncdu", Direction::Input, {"ncdu", "ncdu.json"}, "ncdu", NCDU_OPTIONS,
     [](const Options& o) { return readJsonFile(o.input, o.read, o.maxInputBytes, JsonContent::Ncdu); }},
    {"auto", Direction::Input, {}, "JSON, CSV or TSV", JSON_OPTIONS,
     [](const Options& o) { return readGuessedFile(o.input, o.read, o.maxInputBytes); }, nullptr, false, false, false, nullptr, true},
    {"dir", Direction::Input, {}, "a directory", DIRECTORY_OPTIONS,
     [](const Options& o) {
       // The options arrive const, so the directory settings are copied before the values known
       // only at run time are filled in.
       DirectoryOptions d = o.directory;
       d.showProgress = ::isatty(2) != 0;
       d.threads = o.threads;
       // The scan is kept only when the chosen output writes the input back; the null test covers
       // a call made before an output format is set.
       d.keepScan = o.outputFormat && o.outputFormat->writesInput;
       return readDirectoryTree(o.input, d, std::cerr);
     }},

    {"svg", Direction::Output, {"svg"}, "SVG", PICTURE_OPTIONS, nullptr,
     [](std::ostream& out, const InputTree& tree, const Options& o) {
       // Copied because the options are const and the SVG writer takes its thread count inside the
       // picture options.
       PictureOptions picture = o.picture;
       picture.threads = threadsToUse(o.threads);
       writeSvg(out, tree, picture);
     }},
    {"html", Direction::Output, {"html", "htm"}, "HTML", EXPLORER_OPTIONS, nullptr,
     [](std::ostream& out, const InputTree& tree, const Options& o) {
       writeHtml(out, tree, {o.picture.title, o.equalThickness, o.picture.minFontPx, o.colorBy, threadsToUse(o.threads)});
     }},
    {"explorer-data", Direction::Output, {"explorer.bin"}, "explorer data", EXPLORER_OPTIONS, nullptr,
     [](std::ostream& out, const InputTree& tree, const Options& o) {
       writeExplorerData(out, tree, {o.picture.title, o.equalThickness, o.picture.minFontPx, o.colorBy, threadsToUse(o.threads)});
     },
     false, true},
    {"png", Direction::Output, {"png"}, "PNG", PNG_OPTIONS, nullptr,
     [](std::ostream& out, const InputTree& tree, const Options& o) { writePng(out, tree, o.picture, o.dotsPerInch); },
     false, true},
    {"pdf", Direction::Output, {"pdf"}, "PDF", PICTURE_OPTIONS, nullptr,
     [](std::ostream& out, const InputTree& tree, const Options& o) { writePdf(out, tree, o.picture); },
     false, true},
    {"json", Direction::Output, {"json"}, "JSON", {}, nullptr,
     [](std::ostream& out, const InputTree& tree, const Options& o) { writeJson(out, tree, threadsToUse(o.threads)); },
     false, false, true,
     [](std::ostream& out, InputTree& tree, const Options& o) { return startJsonDuringLayout(out, tree, threadsToUse(o.threads)); }},
    {"tsv", Direction::Output, {"tsv"}, "TSV", {}, nullptr,
     [](std::ostream& out, const InputTree& tree, const Options& o) { writeTsv(out, tree, threadsToUse(o.threads)); },
     false, false, true},
    {"ncdu", Direction::Output, {"ncdu.json", "ncdu"}, "ncdu export", {}, nullptr,
     [](std::ostream& out, const InputTree& tree, const Options&) { writeNcdu(out, tree); }, true},
};

// True when path ends in a dot and ext, ignoring ASCII case in path only, so extensions in the
// table must be lower case. "A.SVG" matches "svg"; a file called just "svg" does not, as the path
// must be longer than the extension and have the dot.
bool endsWithExtension(std::string_view path, std::string_view ext) {
  if (path.size() <= ext.size() || path[path.size() - ext.size() - 1] != '.') return false;
  const std::string_view tail = path.substr(path.size() - ext.size());
  if (tail.find('/') != std::string_view::npos) return false;
  return std::equal(tail.begin(), tail.end(), ext.begin(),
                    [](char a, char b) { return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b; });
}

// "a", "a and b", "a, b and c".
std::string joined(const std::vector<std::string_view>& parts, std::string_view join, std::string_view lastJoin) {
  std::string s;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // The last separator takes the place of the ordinary one, so two parts are joined by lastJoin
    // alone and a single part gets none.
    if (i > 0) s += i + 1 == parts.size() ? lastJoin : join;
    s += parts[i];
  }
  return s;
}

} // namespace

std::span<const Format> formats() { return FORMATS; }

// The name must match exactly, case included; an empty or unknown name gives null.
const Format* findFormat(Direction direction, std::string_view name) {
  for (const Format& f : FORMATS)
    if (f.direction == direction && f.name == name) return &f;
  return nullptr;
}

// The longest matching extension wins, whatever the order of the rows: "usr.ncdu.json" matches
// "json" with 4 characters and "ncdu.json" with 9, so it is ncdu. Rows without extensions, auto
// and dir, are never returned, and null means that no extension matched.
const Format* formatForPath(Direction direction, std::string_view path) {
  const Format* best = nullptr;
  std::size_t bestLength = 0;
  for (const Format& f : FORMATS) {
    if (f.direction != direction) continue;
    for (std::string_view ext : f.extensions)
      if (ext.size() > bestLength && endsWithExtension(path, ext)) {
        best = &f;
        bestLength = ext.size();
      }
  }
  return best;
}

// Unlike a list of extensions this includes auto and dir. With "|" for both separators the outputs
// read "svg|html|explorer-data|png|pdf|json|tsv|ncdu".
std::string formatNames(Direction direction, std::string_view join, std::string_view lastJoin) {
  std::vector<std::string_view> names;
  for (const Format& f : FORMATS)
    if (f.direction == direction) names.push_back(f.name);
  return joined(names, join, lastJoin);
}

bool takesOption(const Format& format, std::string_view option) {
  return std::find(format.options.begin(), format.options.end(), option) != format.options.end();
}

// Ends the message "--dpi applies only to ...", here with "PNG output"; several labels make the
// noun plural. One direction is enough for the noun because no option is listed for both an input
// and an output. Formats told by content are left out, since their options belong to the formats
// they turn out to be.
std::string formatsTaking(std::string_view option) {
  std::vector<std::string_view> labels;
  Direction direction = Direction::Input;
  for (const Format& f : FORMATS)
    if (!f.byContent && takesOption(f, option)) {
      labels.push_back(f.label);
      direction = f.direction;
    }
  const char* noun = direction == Direction::Input ? " input" : " output";
  return joined(labels, ", ", " and ") + noun + (labels.size() > 1 ? "s" : "");
}

} // namespace petalon
