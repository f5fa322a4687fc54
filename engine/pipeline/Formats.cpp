/*
 * Keeps the table of input and output formats and the searches over it. A row joins a name, its
 * file extensions, its own options and the functions that read or write it, which take what they
 * need from Options. The lookups by name and by path give pointers to rows, which the pipeline
 * calls through; the other searches build the lists of names and labels for messages. The table is
 * constant and the searches keep no state, so pointers to rows stay good for the whole run.
 */
#include "engine/pipeline/Formats.h"

#include <algorithm>
#include <vector>

#include "engine/input/CsvReader.h"
#include "engine/input/DirectoryReader.h"
#include "engine/input/GuessedInput.h"
#include "engine/input/JsonReader.h"
#include "engine/io/ThreadCount.h"
#include "engine/output/CairoWriter.h"
#include "engine/output/HtmlWriter.h"
#include "engine/output/JsonWriter.h"
#include "engine/output/NcduWriter.h"
#include "engine/output/SvgWriter.h"
#include "engine/output/TsvWriter.h"
#include "engine/pipeline/Options.h"

namespace petalon {

namespace {

// Format::options is a span that points into these arrays without copying them, so they have to
// live as long as FORMATS. The csv and tsv rows share this list.
constexpr std::string_view TABLE_OPTIONS[] = {"--weight",      "--count",        "--path",         "--path-column",
                                              "--path-separator", "--name-column", "--path-missing", "--missing-name",
                                              "--branch-values", "--root-name",   "--max-input-bytes"};
// A .json file may hold an ncdu export: its option too, refused by the reader for other content.
constexpr std::string_view JSON_OPTIONS[] = {"--weight",        "--count",       "--path",         "--path-column",
                                             "--path-separator", "--name-column", "--path-missing", "--missing-name",
                                             "--branch-values", "--root-name",   "--max-input-bytes", "--apparent-size",
                                             "--children-key",  "--name-key",    "--json-root"};
// The ncdu row's own list. Both options are in JSON_OPTIONS too, since the json and auto rows may
// meet the same content.
constexpr std::string_view NCDU_OPTIONS[] = {"--apparent-size", "--max-input-bytes"};
// There is no --max-input-bytes here, because readDirectory() does not pass that limit on.
constexpr std::string_view DIRECTORY_OPTIONS[] = {"--apparent-size",  "--one-file-system", "--exclude",         "--exclude-from",
                                                  "--exclude-caches", "--exclude-kernfs",  "--follow-symlinks", "--no-progress"};
// Shared by the svg and pdf rows.
constexpr std::string_view PICTURE_OPTIONS[] = {"--size",      "--min-font", "--color-by", "--max-depth",   "--min-angle",
                                                "--no-labels", "--title",    "--theme",    "--palette", "--color-scale",
                                                "--unit"};
// The explorer sizes itself to the window and shows every level as the user zooms; its data
// file carries what its page would.
constexpr std::string_view EXPLORER_OPTIONS[] = {"--min-font", "--color-by",    "--title", "--theme",
                                                 "--palette",  "--color-scale", "--unit"};
// PICTURE_OPTIONS plus --dpi. The lists are separate, so an option meant for every picture has to
// be added to both.
constexpr std::string_view PNG_OPTIONS[] = {"--size",  "--min-font", "--color-by", "--max-depth", "--min-angle",   "--no-labels",
                                            "--title", "--dpi",      "--theme",    "--palette",   "--color-scale", "--unit"};

// Fills in a copy of the directory options, as the run's thread count and its output format live
// elsewhere in Options, which is const here.
InputTree readDirectory(const std::string& path, const Options& o, std::ostream& messages) {
  DirectoryOptions d = o.directory;
  d.threads = o.threads;
  // Keeps the scan only for an output that writes the input itself, such as ncdu. A null output
  // format stands for SVG, which does not need it.
  d.keepScan = o.outputFormat && o.outputFormat->writesInput;
  return readDirectoryTree(path, d, messages);
}

// The values are matched by position, so their order has to follow HtmlOptions. The theme is the
// explorer's own o.theme, which may be unset, and not the one in o.picture.
HtmlOptions explorerOptions(const Options& o) {
  return {o.picture.title, o.equalThickness, o.picture.minFontPx, o.colorBy, threadsToUse(o.threads), o.picture.schemes, o.theme};
}

// What a JSON run needs from the heap at most, per byte of the file: about 16 for a tree laid
// out; reserving more costs nothing. Tables reserve nothing: a table of one 50 MB field peaked
// 53 MB higher with the reserved heap, whose large blocks are kept rather than handed back
// (tests/hostile).
constexpr std::size_t JSON_HEAP_PER_BYTE = 32;
// The largest image cairo draws.
constexpr double MAX_PNG_PIXELS = 32767;

// Lookups need the direction as well as the name, because json, tsv and ncdu each have an input
// row and an output row. The order of rows is the order in which formatNames() and formatsTaking()
// list them. A function left null means the format cannot do that: dir has no readText, so it
// cannot be read from memory. The lambdas capture nothing, as they must to convert to plain
// function pointers, and the designated initialisers have to follow the order of the fields in
// Format.
const Format FORMATS[] = {
    {.name = "json", .direction = Direction::Input, .extensions = {"json"}, .label = "JSON", .options = JSON_OPTIONS,
     .read = [](const std::string& path, const Options& o, std::ostream&) { return readJsonFile(path, o.read, o.maxInputBytes); },
     .readText = [](std::string_view text, const std::string& name, const Options& o) { return readJsonTree(text, name, o.read); },
     .heapPerInputByte = JSON_HEAP_PER_BYTE},
    {.name = "csv", .direction = Direction::Input, .extensions = {"csv"}, .label = "CSV", .options = TABLE_OPTIONS,
     .read = [](const std::string& path, const Options& o, std::ostream&) { return readCsvFile(path, ',', o.read, o.maxInputBytes); },
     .readText = [](std::string_view text, const std::string& name, const Options& o) { return readCsvTree(text, ',', name, o.read); }},
    {.name = "tsv", .direction = Direction::Input, .extensions = {"tsv", "tab"}, .label = "TSV", .options = TABLE_OPTIONS,
     .read = [](const std::string& path, const Options& o, std::ostream&) { return readCsvFile(path, '\t', o.read, o.maxInputBytes); },
     .readText = [](std::string_view text, const std::string& name, const Options& o) { return readCsvTree(text, '\t', name, o.read); }},
    {.name = "ncdu", .direction = Direction::Input, .extensions = {"ncdu", "ncdu.json"}, .label = "ncdu", .options = NCDU_OPTIONS,
     .read = [](const std::string& path, const Options& o, std::ostream&) {
       // The same reader as the json row uses, but with the kind of content fixed instead of left
       // to its default.
       return readJsonFile(path, o.read, o.maxInputBytes, JsonContent::Ncdu);
     },
     .readText = [](std::string_view text, const std::string& name, const Options& o) {
       return readJsonTree(text, name, o.read, JsonContent::Ncdu);
     }},
    {.name = "auto", .direction = Direction::Input, .extensions = {}, .label = "JSON, CSV or TSV", .options = JSON_OPTIONS,
     .read = [](const std::string& path, const Options& o, std::ostream&) { return readGuessedFile(path, o.read, o.maxInputBytes); },
     .byContent = true,
     .readText = [](std::string_view text, const std::string& name, const Options& o) { return readGuessedText(text, name, o.read); }},
    {.name = "dir", .direction = Direction::Input, .extensions = {}, .label = "a directory", .options = DIRECTORY_OPTIONS,
     .read = readDirectory},

    {.name = "svg", .direction = Direction::Output, .extensions = {"svg"}, .label = "SVG", .options = PICTURE_OPTIONS,
     .write = [](std::ostream& out, const InputTree& tree, const Options& o) {
       // The options are const, so the thread count goes into a copy of the picture's options.
       PictureOptions picture = o.picture;
       picture.threads = threadsToUse(o.threads);
       writeSvg(out, tree, picture);
     }},
    {.name = "html", .direction = Direction::Output, .extensions = {"html", "htm"}, .label = "HTML", .options = EXPLORER_OPTIONS,
     .write = [](std::ostream& out, const InputTree& tree, const Options& o) { writeHtml(out, tree, explorerOptions(o)); }},
    {.name = "explorer-data", .direction = Direction::Output, .extensions = {"explorer.bin"}, .label = "explorer data",
     .options = EXPLORER_OPTIONS,
     .write = [](std::ostream& out, const InputTree& tree, const Options& o) { writeExplorerData(out, tree, explorerOptions(o)); },
     .binary = true},
    {.name = "png", .direction = Direction::Output, .extensions = {"png"}, .label = "PNG", .options = PNG_OPTIONS,
     .write = [](std::ostream& out, const InputTree& tree, const Options& o) { writePng(out, tree, o.picture, o.dotsPerInch); },
     .binary = true, .maxSidePx = MAX_PNG_PIXELS},
    {.name = "pdf", .direction = Direction::Output, .extensions = {"pdf"}, .label = "PDF", .options = PICTURE_OPTIONS,
     .write = [](std::ostream& out, const InputTree& tree, const Options& o) { writePdf(out, tree, o.picture); },
     .binary = true},
    {.name = "json", .direction = Direction::Output, .extensions = {"json"}, .label = "JSON", .options = {},
     .write = [](std::ostream& out, const InputTree& tree, const Options& o) { writeJson(out, tree, threadsToUse(o.threads)); },
     .writesWholeLayout = true,
     .writeDuringLayout = [](std::ostream& out, InputTree& tree, const Options& o) {
       // Called before the layout has run. The pipeline keeps the returned object across the
       // layout and calls its finish() afterwards, so the stream and the tree both have to outlive
       // it.
       return startJsonDuringLayout(out, tree, threadsToUse(o.threads));
     }},
    {.name = "tsv", .direction = Direction::Output, .extensions = {"tsv"}, .label = "TSV", .options = {},
     .write = [](std::ostream& out, const InputTree& tree, const Options& o) { writeTsv(out, tree, threadsToUse(o.threads)); },
     .writesWholeLayout = true},
    {.name = "ncdu", .direction = Direction::Output, .extensions = {"ncdu.json", "ncdu"}, .label = "ncdu export", .options = {},
     .write = [](std::ostream& out, const InputTree& tree, const Options&) { writeNcdu(out, tree); },
     .writesInput = true},
};

// Compares the end of the path with ext, which has to follow a dot: "a.json" ends with "json",
// "ajson" does not. A bare ".json" counts as well.
bool endsWithExtension(std::string_view path, std::string_view ext) {
  // The length test comes first, since the index after it would wrap round for a path no longer
  // than ext.
  if (path.size() <= ext.size() || path[path.size() - ext.size() - 1] != '.') return false;
  const std::string_view tail = path.substr(path.size() - ext.size());
  if (tail.find('/') != std::string_view::npos) return false;
  // Only the path's letters are lowered, and only A to Z, so "A.JSON" matches while an extension
  // with capitals in the table could never match.
  return std::equal(tail.begin(), tail.end(), ext.begin(),
                    [](char a, char b) { return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b; });
}

// "a", "a and b", "a, b and c".
std::string joined(const std::vector<std::string_view>& parts, std::string_view join, std::string_view lastJoin) {
  std::string s;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // The last part gets lastJoin even when there are just two: "a and b". A single part gets
    // neither.
    if (i > 0) s += i + 1 == parts.size() ? lastJoin : join;
    s += parts[i];
  }
  return s;
}

} // namespace

std::span<const Format> formats() { return FORMATS; }

// The name has to match exactly, capitals included.
const Format* findFormat(Direction direction, std::string_view name) {
  for (const Format& f : FORMATS)
    if (f.direction == direction && f.name == name) return &f;
  return nullptr;
}

// Tries every extension of the direction and keeps the longest that fits. For an input
// "scan.ncdu.json" the json row fits first with 4 characters, then the ncdu row replaces it with
// the 9 of "ncdu.json". The auto and dir rows have no extensions, so they are never found this
// way.
const Format* formatForPath(Direction direction, std::string_view path) {
  const Format* best = nullptr;
  std::size_t bestLength = 0;
  for (const Format& f : FORMATS) {
    if (f.direction != direction) continue;
    // Only a strictly longer extension replaces the best so far, so the earlier row would win a
    // tie.
    for (std::string_view ext : f.extensions)
      if (ext.size() > bestLength && endsWithExtension(path, ext)) {
        best = &f;
        bestLength = ext.size();
      }
  }
  return best;
}

// Takes in rows that have no extension too: with the default joins the inputs give "json, csv,
// tsv, ncdu, auto or dir".
std::string formatNames(Direction direction, std::string_view join, std::string_view lastJoin) {
  std::vector<std::string_view> names;
  for (const Format& f : FORMATS)
    if (f.direction == direction) names.push_back(f.name);
  return joined(names, join, lastJoin);
}

// The json, tsv and ncdu outputs have empty lists, so for them this is false whatever the option.
bool takesOption(const Format& format, std::string_view option) {
  return std::find(format.options.begin(), format.options.end(), option) != format.options.end();
}

// Rows told by content are skipped, since their label names forms that have rows of their own:
// --path gives "JSON, CSV and TSV inputs" and --dpi gives "PNG output".
std::string formatsTaking(std::string_view option) {
  std::vector<std::string_view> labels;
  Direction direction = Direction::Input;
  for (const Format& f : FORMATS)
    if (!f.byContent && takesOption(f, option)) {
      labels.push_back(f.label);
      // The noun comes from the last row that matched, which relies on no option being shared by
      // an input and an output.
      direction = f.direction;
    }
  const char* noun = direction == Direction::Input ? " input" : " output";
  return joined(labels, ", ", " and ") + noun + (labels.size() > 1 ? "s" : "");
}

} // namespace petalon
