/*
 * Turns the command line into one checked set of options, or into a message and an exit status.
 * Options are declared on a CommandLine and parsed into text first; the text is then converted and
 * checked, and last the input and output formats are chosen and compared with the options given.
 * The small readers at the top return what is wrong as text, empty when nothing is, and leave
 * their target unchanged on failure, so defaults survive. A result carries options only when every
 * check has passed.
 */
#include "cli/Options.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <sstream>
#include <vector>

#include "cli/CommandLine.h"
#include "engine/input/JsonReader.h"
#include "engine/io/CompressedInput.h"
#include "cli/Viewer.h"
#include "engine/io/InputError.h"
#include "engine/output/CairoWriter.h"
#include "engine/pipeline/Pipeline.h"
#include "engine/text/NumberFormat.h"

namespace petalon {

namespace {

// ".svg, .json or .tsv": the extensions of one direction's formats.
std::string extensionList(Direction direction) {
  // Built from the format table, so a new format shows up in the messages by itself. Formats
  // without extensions, auto and dir, add nothing.
  std::string s;
  std::vector<std::string> all;
  for (const Format& f : formats())
    if (f.direction == direction)
      for (std::string_view ext : f.extensions) all.push_back("." + std::string(ext));
  for (std::size_t i = 0; i < all.size(); ++i) s += (i == 0 ? "" : i + 1 == all.size() ? " or " : ", ") + all[i];
  return s;
}

// An existing destination that is not a file to replace but a stream to write.
bool isStream(const std::string& path) {
  // The call follows symbolic links, so a link to a device counts as the device. A path that does
  // not exist fails here and is treated as an ordinary file still to be made.
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

// Adds the program's name before the message and the hint about --help after it, so callers pass
// just the problem, without a line break. The result has no options set and is returned at once.
ParseResult usageError(const std::string& message) {
  ParseResult r;
  r.exitStatus = ExitStatus::BadUsage;
  r.toStderr = true;
  r.message = "petalon: " + message + "\nRun with --help for more information.\n";
  return r;
}

// Property names the command or the layout use themselves: a weight of that name would clash.
bool reservedWeightKey(const std::string& key) {
  // The last test is for a prefix: "view" and "viewSize" are refused, "review" is allowed. An
  // empty key is reserved as well, so callers must first make sure that the option was given.
  return key.empty() || key == "name" || key == "children" || key.rfind("view", 0) == 0;
}

// Whether text is a number as people write it: digits with an optional sign, point and exponent.
// A parser alone also takes "nan", "inf" and hexadecimal ("0x1p-3"), and a NaN passes every
// range check.
bool isDecimal(std::string_view text) {
  std::size_t p = 0;
  // Moves p past a run of digits and returns the length of the run, which is how the tests below
  // tell a missing part from a present one.
  const auto digits = [&] {
    const std::size_t start = p;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9') ++p;
    return p - start;
  };
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
  std::size_t mantissa = digits();
  if (p < text.size() && text[p] == '.') {
    ++p;
    mantissa += digits();
  }
  // Digits on either side of the point are enough: "5." and ".5" pass, while "." and "-" have none
  // and fail.
  if (mantissa == 0) return false;
  if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
    ++p;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
    // An exponent letter needs digits after it, so "1e" and "1e+" are refused.
    if (digits() == 0) return false;
  }
  // Everything must have been used, so a trailing space or unit as in "12px" makes the text no
  // number.
  return p == text.size();
}

// A decimal number from low to high into value; what is wrong with the text, or empty.
std::string readNumber(const std::string& text, double low, double high, double& value) {
  // The form is tested first because strtod stops at the first character it cannot use and would
  // read "12px" as 12.
  if (!isDecimal(text)) return "expected a decimal number, found '" + text + "'";
  const double v = std::strtod(text.c_str(), nullptr);
  // A number too large for a double, such as "1e999", has a valid form but becomes infinite, and
  // fails here against the finite upper bound. Both bounds are themselves allowed.
  if (!(v >= low && v <= high)) return "expected a number from " + readableNumber(low, false) + " to " + readableNumber(high, false) + ", found '" + text + "'";
  value = v;
  return {};
}

// A whole number from low to high into value; what is wrong with the text, or empty.
template <typename Whole>
std::string readWhole(const std::string& text, Whole low, Whole high, Whole& value) {
  Whole v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // An out-of-range result is let through at this point because its text is still a whole number;
  // the next test then gives it the message that names the range. The end pointer must be at the
  // end of the text, so "8x" and "2.5" fail here, and so does "+8", as from_chars takes no plus
  // sign.
  if (text.empty() || end != text.data() + text.size() || (ec != std::errc() && ec != std::errc::result_out_of_range))
    return "expected a whole number, found '" + text + "'";
  // Two ways to be out of range share one message: with bounds 1 and 4096, "5000" fits the type
  // but exceeds the bound, while "99999999999" does not fit an unsigned at all.
  if (ec == std::errc::result_out_of_range || v < low || v > high)
    return "expected a whole number from " + std::to_string(low) + " to " + std::to_string(high) + ", found '" + text + "'";
  value = v;
  return {};
}

// "4G", "64M", "512k" or "1000" (powers of 1024, an optional "b" or "iB" after the letter) into
// bytes; what is wrong with the text, or empty.
std::string readByteCount(const std::string& text, std::uint64_t& bytes) {
  std::uint64_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  const std::string wrong = "expected a byte count such as 4096, 512k, 64M or 4G, found '" + text + "'";
  // No digits at the start means no count, which also refuses a minus sign. A count too large for
  // 64 bits goes on, so that its unit is checked before it is called out of range.
  if (text.empty() || end == text.data() || (ec != std::errc() && ec != std::errc::result_out_of_range)) return wrong;
  std::string unit(end, text.data() + text.size());
  for (char& c : unit) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  int shift = -1;
  // Without a unit the first round already matches, with shift 0. "64MiB" becomes "mib" in lower
  // case, matches "m" with 20 bits and gives 64 << 20 = 67108864 bytes; "64MB" means the same
  // here. A fraction such as "4.5G" leaves ".5g" as its unit and matches nothing.
  for (const auto& [names, bits] : {std::pair{"b", 0}, {"k", 10}, {"m", 20}, {"g", 30}, {"t", 40}, {"p", 50}})
    if (unit.empty() || unit == names || unit == std::string(names) + "b" || unit == std::string(names) + "ib") {
      shift = unit.empty() ? 0 : bits;
      break;
    }
  if (shift < 0) return wrong;
  // Compared before shifting, because a shift would silently drop the high bits. For "p" the limit
  // is UINT64_MAX >> 50 = 16383, so "16383p" is accepted and "16384p" is refused.
  if (ec == std::errc::result_out_of_range || n > (UINT64_MAX >> shift)) return "the byte count '" + text + "' is out of range";
  bytes = n << shift;
  return {};
}

constexpr std::string_view DESCRIPTION =
    "Draws a rooted weighted tree (a JSON hierarchy or list of records, a CSV/TSV table, an ncdu\n"
    "export or a directory) as a sunburst: SVG, PNG or PDF, the layout's data as JSON or TSV, or the tree\n"
    "as an ncdu export.";
// Shown at the end of the --help text. The commands use options declared in parseCommandLine, so
// renaming an option there means changing its examples here.
constexpr std::string_view FOOTER =
    "Inputs, one example each:\n"
    "  JSON hierarchy (as d3's flare.json)  petalon flare.json -o flare.svg\n"
    "  JSON list of records (as vega's)     petalon flare-records.json -o flare.svg\n"
    "  table of ids and parents             petalon org.csv -o org.svg   (id,parent,name,size; or plotly's\n"
    "                                       ids,parents,labels,values; several top-level rows get one root)\n"
    "  table of paths                       petalon files.tsv -o files.svg   (path,size; repeated paths add up)\n"
    "  dotted ids (as d3's stratify)        petalon flare.csv --path-column id --path-separator . -o flare.svg\n"
    "  columns as levels (plotly's path)    petalon sales.csv --path region,country --weight revenue -o sales.svg\n"
    "  ncdu or gdu export                   ncdu -o usr.ncdu /usr; petalon usr.ncdu -o usr.svg\n"
    "  directory                            petalon . -o here.svg\n"
    "  from a pipe, compressed or not       ncdu -o- /usr | gzip | petalon - -o usr.svg\n"
    "  tree -J -s                           petalon tree.json --children-key contents --branch-values remainder -o tree.svg\n"
    "  findmnt -J -b -o TARGET,SIZE         petalon mounts.json --name-key target --branch-values remainder -o mounts.svg\n"
    "  lsblk -J -b                          petalon disks.json --branch-values total -o disks.svg\n"
    "  npm ls --all --json                  petalon deps.json --children-key dependencies --count -o deps.svg\n"
    "  names as keys (category files)       petalon categories.json --count -o categories.svg\n"
    "  records with nested fields           petalon countries.json --path region,subregion,name.common --weight area\n"
    "                                       --path-missing skip -o countries.svg\n"
    "  counting rows (plotly express)       petalon penguins.csv --path species,island --count -o penguins.svg\n"
    "  plotly's branchvalues                petalon eve.csv --branch-values remainder -o eve.svg\n"
    "  cloc --by-file --csv                 petalon cloc.csv --path-column filename --weight code -o code.svg\n"
    "The examples' inputs are in the examples/ folder of the sources.\n"
    "Without --weight, leaves weigh their \"size\", else \"value\", else \"values\", else 1 each (a count).";

// "0.01" (radians) or "0.5deg" into radians; what is wrong with the text, or empty.
std::string readAngle(std::string text, double& radians) {
  // The text is shortened below as its unit is removed; this copy lets the messages quote what was
  // typed.
  const std::string given = text;
  double scale = 1;
  for (const char* unit : {"deg", "°"}) {
    const std::string u = unit;
    // The text must be longer than the unit, so a bare "deg" keeps its letters and is then refused
    // as no number. Lengths are in bytes, which lets the degree sign, more than one byte in UTF-8,
    // be cut off in the same way.
    if (text.size() > u.size() && text.compare(text.size() - u.size(), u.size(), u) == 0) {
      text.resize(text.size() - u.size());
      scale = std::numbers::pi / 180;
      break;
    }
  }
  // Radians are the default, so "rad" is just removed, and only if no degree unit was found.
  if (scale == 1 && text.size() > 3 && text.compare(text.size() - 3, 3, "rad") == 0) text.resize(text.size() - 3);
  if (!isDecimal(text))
    return "expected a decimal number of radians, or of degrees as in 0.5deg, found '" + given + "'";
  const double value = std::strtod(text.c_str(), nullptr);
  // A well-formed number can still be too large for a double, as "1e999" is, and would otherwise
  // give an infinite angle.
  if (!std::isfinite(value)) return "the number '" + given + "' is out of range";
  if (value < 0) return "expected a number of 0 or more, found '" + given + "'";
  // For "0.5deg" this is 0.5 * pi / 180, about 0.00873 radians.
  radians = value * scale;
  return {};
}

// The version, and the libraries that read and draw as this process loaded them: a picture or
// a parse that differs between two machines is often told by these.
std::string versionText() {
  return std::string("petalon ") + PETALON_VERSION + "\nbuilt with " + jsonLibrary() + ", " + drawingLibraries() + ", " +
         compressionLibraries() + "\n";
}

} // namespace

// Works in a fixed order: declare, parse, answer help or version, check single values, check how
// options combine, choose the formats, then test the options against those formats. Later steps
// rely on earlier ones, for example on format names already known to be valid, so a new check
// belongs after everything it reads.
ParseResult parseCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  CommandLineOptions o;
  // Most values are kept as text until parsing is over, so that a message can quote them as typed.
  // colorBy starts from the default because it is copied back whether or not the option was given.
  std::string inputFormat, outputFormat, output, weightKey, pathColumn, separator, rootName, maxInputBytes, size, minFont,
      colorBy = o.colorBy, maxDepth, minAngle, title, dpi, pluginPath, threads, nameColumn, pathMissing, missingName, branchValues;
  std::string sort, theme, palette, colorScale, unit;
  bool noLabels = false, equalArea = false, equalThickness = false, noProgress = false, open = false;
  std::vector<std::string> pathColumns, excludes, excludeFiles, childrenKeys;

  line.positional("INPUT", o.input,
                  "A .json hierarchy or list of records ('-' reads standard input), a .csv/.tsv table, an ncdu export or a "
                  "directory");
  line.value("-o,--output", output, "FILE", "Output file, its format told by the extension (standard output when absent: SVG)");
  line.flag("--open", open,
            "Open the output with the desktop's viewer ($BROWSER or xdg-open); without -o, the explorer goes to a new file "
            "in ~/.cache/petalon, named on standard error");
  // The names come from the format table, so help lists a new format without a change here.
  const std::string readAs = "Read INPUT as " + formatNames(Direction::Input) + " instead of guessing";
  line.value("-i,--input-format", inputFormat, "FORMAT", readAs);
  const std::string writeAs = "Write " + formatNames(Direction::Output) + " whatever the output's extension";
  line.value("-f,--format", outputFormat, "FORMAT", writeAs);
  line.value("-w,--weight", weightKey, "KEY",
             "Leaf weight field or column (default: the first of size, value and values that a leaf has, else a count of "
             "leaves)");
  line.flag("--count", o.read.countLeaves, "Weigh every leaf 1: the picture counts leaves");
  line.value("--max-input-bytes", maxInputBytes, "BYTES", "Refuse a file or standard input longer than this (default: 4G)");
  line.value("--sort", sort, "size|name|none",
             "Each node's children: the largest first, by name, or as the input has them (default: size for directories and "
             "ncdu or gdu exports, none for other inputs)");
  line.flag("--equal-area", equalArea, "Rings of equal area around an empty centre, instead of equal thickness around the root's disc");
  line.flag("--equal-thickness", equalThickness, "Rings of equal thickness, the root as the centre disc (the default)");
  line.value("--unit", unit, "bytes|KiB|MiB|GiB|kB|MB|GB",
             "What the weights count: the centre, tooltips and captions show 5.3 GiB, not 5,531,743 (directories and ncdu "
             "exports are bytes already)");
  line.value("--plugin", pluginPath, "PATH", "Layout plug-in module to load instead of the installed one");
  line.value("--threads", threads, "N", "Threads for the scan and other parallel work (default: the cores available)");
  line.flag("--timings", o.timings, "Print the time of each phase and the peak memory so far on standard error");
  line.group("Tables and record lists");
  line.values("--path", pathColumns, "COL[,COL...]", "Build the tree from these columns in order (an empty cell ends a path)");
  line.value("--path-column", pathColumn, "NAME", "The column holding whole paths (default: path)");
  line.value("--path-separator", separator, "CHAR", "What separates the parts of a path (default: /)");
  line.value("--name-column", nameColumn, "COL", "The column naming the nodes (default: name or labels with ids; the path's last part with paths)");
  line.value("--path-missing", pathMissing, "skip|fill",
             "An empty cell in the middle of a path: leave that level out of the row (skip) or name it (fill); refused by "
             "default");
  line.value("--missing-name", missingName, "TEXT", "The name --path-missing fill gives (default: (none))");
  line.value("--branch-values", branchValues, "remainder|total|ignore",
             "A weight on a node with children: its own part beside its children's (remainder), its whole of which they are "
             "a part (total), or left out with a warning (ignore, the default), as plotly's branchvalues");
  line.value("--root-name", rootName, "TEXT", "The root above several top-level nodes (default: the input file's name without extension)");
  line.group("JSON hierarchies");
  line.values("--children-key", childrenKeys, "KEY", "The key holding a node's children (default: children; contents for tree -J); repeatable");
  line.value("--name-key", o.read.nameKey, "KEY", "The key holding a node's name (default: name; target for findmnt -J)");
  line.value("--json-root", o.read.jsonRoot, "POINTER", "Where in the document the tree begins, as a JSON pointer (/filesystems for findmnt -J)");
  line.group("Pictures (SVG, PNG, PDF)");
  line.value("--size", size, "PX", "Width and height of the picture, 16 to 100000 (points for PDF; default: 800)");
  line.value("--min-font", minFont, "PX", "No label smaller than this, 1 to 1000 (default: 8)");
  line.value("--color-by", colorBy, "branch|depth|FIELD", "Colours by first-level branch, by depth, or by a field of the input (default: branch)");
  line.value("--max-depth", maxDepth, "N", "Draw no level deeper than N (the root is level 0)");
  line.value("--min-angle", minAngle, "ANGLE",
             "Leave out sectors narrower than ANGLE (radians, or degrees as in 0.5deg), saying how many (default: those under "
             "0.25 px; 0 draws all)");
  line.flag("--no-labels", noLabels, "Draw no labels");
  line.value("--title", title, "TEXT", "A title for the picture");
  line.value("--dpi", dpi, "DPI", "Pixels per inch the PNG is meant for: its printed size, 1 to 100000 (default: 96)");
  line.value("--theme", theme, "light|dark", "Dark text on a light background, or light on dark (default: light; the explorer follows the system)");
  line.value("--palette", palette, "default|okabe-ito|grey",
             "Colours of branches, depths and categories: the default hues, Okabe and Ito's colours for colour-blind readers, or greys");
  line.value("--color-scale", colorScale, "default|blues|viridis|greys", "Colours of a numeric --color-by field, from its smallest value");
  line.group("Directory input");
  line.flag("--apparent-size", o.directory.apparentSize, "File lengths instead of bytes allocated on disk");
  line.flag("-x,--one-file-system", o.directory.oneFileSystem, "Stay on the file system of INPUT");
  line.values("--exclude", excludes, "PATTERN", "Leave out entries whose name or path tail matches PATTERN (repeatable)");
  line.values("-X,--exclude-from", excludeFiles, "FILE", "Leave out entries matching any pattern in FILE, one a line");
  line.flag("-L,--follow-symlinks", o.directory.followLinks,
            "Measure and enter what symbolic links lead to, each file and folder once (loops are said and counted once)");
  line.flag("--exclude-caches", o.directory.excludeCaches, "Leave out folders holding a valid CACHEDIR.TAG");
  line.flag("--exclude-kernfs", o.directory.excludeKernelFs, "Leave out mounted kernel file systems (proc, sysfs, cgroup, debugfs, ...)");
  line.flag("--no-progress", noProgress, "No progress line while scanning (it is only shown on a terminal)");

  if (const std::string wrong = line.parse(argc, argv); !wrong.empty()) return usageError(wrong);
  // Answered before any value is checked, so a wrong value elsewhere on the line does not hide the
  // help. If both are asked for, the version is printed.
  if (line.helpRequested() || line.versionRequested()) {
    ParseResult r;
    r.message = line.versionRequested() ? versionText() : line.helpText(DESCRIPTION, FOOTER);
    return r;
  }
  // Tells an option that was given with an empty value from one that is absent, which the empty
  // string alone cannot. Names are asked for in their long spelling, also when the short one was
  // typed.
  const auto given = [&](std::string_view name) { return line.count(name) > 0; };
  // Each value as written, checked here: "what is wrong" becomes "--option: what is wrong".
  std::string wrong;
  // Keeps the first problem and ignores later ones, so the order of the calls below decides which
  // message the user sees. Work goes on after a problem, with defaults still in place, until the
  // recorded message is returned.
  const auto check = [&](std::string_view name, std::string problem) {
    if (wrong.empty() && !problem.empty()) wrong = std::string(name) + ": " + problem;
  };
  if (given("--output")) {
    if (output.empty()) check("-o", "an empty file name (a variable that is not set?)");
    o.output = output;
  }
  o.open = open;
  // A name given with -o can itself mean standard output, which leaves no file for a viewer to
  // open.
  if (open && given("--output") && o.toStdout()) check("--open", "standard output cannot be opened: give -o FILE, or no -o");
  if (open && !given("--output")) {
    if (given("--format")) check("--open", "without -o it writes the explorer; give -o FILE for another format");
    // Setting the text as if --format had been given makes the choice of output format further
    // down take html, without looking at the extension of the kept file. If another format was
    // asked for, that problem is already recorded and wins.
    outputFormat = "html";
    o.output = keptExplorerPath(o.input);
    o.namedOnStderr = true;
  }
  if (given("--count") && given("--weight")) check("--count", "--weight names a weight, --count weighs every leaf 1: give one");
  o.read.weightKey = weightKey;
  if (given("--max-input-bytes")) check("--max-input-bytes", readByteCount(maxInputBytes, o.maxInputBytes));
  if (given("--plugin")) {
    struct stat st;
    // Requires a regular file, after following links, so a folder of that name is refused here and
    // not when the module is loaded.
    if (::stat(pluginPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) check("--plugin", "no such file: '" + pluginPath + "'");
    o.pluginPath = pluginPath;
  }
  // Both bounds are unsigned like the target, as readWhole deduces one type from all three.
  if (given("--threads")) check("--threads", readWhole(threads, 1u, 4096u, o.threads));
  for (const std::string& columns : pathColumns)
    for (std::size_t start = 0; start <= columns.size();) {
      const std::size_t comma = std::min(columns.find(',', start), columns.size());
      o.read.pathColumns.push_back(columns.substr(start, comma - start));
      start = comma + 1;
    }
  o.read.pathColumn = given("--path-column") ? pathColumn : o.read.pathColumn;
  if (given("--root-name") && rootName.empty()) check("--root-name", "an empty name (a variable that is not set?)");
  o.read.rootName = rootName;
  if (given("--size")) check("--size", readNumber(size, 16, 100000, o.picture.sizePx));
  if (given("--min-font")) check("--min-font", readNumber(minFont, 1, 1000, o.picture.minFontPx));
  o.colorBy = colorBy;
  // -1 stands for no --max-depth. The accepted range starts at 0, so nobody can type this value as
  // a limit, and a limit of 0 keeps its meaning of the root alone.
  int depthLimit = -1;
  if (given("--max-depth")) check("--max-depth", readWhole(maxDepth, 0, INT32_MAX, depthLimit));
  o.picture.title = title;
  if (given("--dpi")) check("--dpi", readNumber(dpi, 1, 100000, o.dotsPerInch));
  for (const std::string& pattern : excludes)
    if (pattern.empty()) check("--exclude", "an empty pattern (a variable that is not set?)");
  for (const std::string& file : excludeFiles)
    if (file.empty()) check("--exclude-from", "an empty file name (a variable that is not set?)");
  // After this test a non-empty format name is known to be in the table, and an empty one is known
  // to mean that the option is absent. The choice of formats below depends on both.
  if (given("--input-format") && !findFormat(Direction::Input, inputFormat))
    check("--input-format", "expected " + formatNames(Direction::Input) + ", found '" + inputFormat + "'");
  if (given("--format") && !findFormat(Direction::Output, outputFormat))
    check("--format", "expected " + formatNames(Direction::Output) + ", found '" + outputFormat + "'");
  // When the option is absent childOrder is left alone, since the default order depends on the
  // kind of input.
  if (given("--sort")) {
    if (sort == "size") o.childOrder = ChildOrder::Size;
    else if (sort == "name") o.childOrder = ChildOrder::Name;
    else if (sort == "none") o.childOrder = ChildOrder::Input;
    else check("--sort", "expected size, name or none, found '" + sort + "'");
  }
  // Equal thickness is already the default, so its flag has no effect of its own beyond this
  // conflict; the rule is decided by --equal-area.
  if (equalArea && equalThickness) check("--equal-area", "--equal-thickness asks for the other ring rule: give one");
  o.equalThickness = !equalArea;
  o.picture.centreDisc = o.equalThickness;
  if (given("--unit")) {
    o.unit = weightUnitNamed(unit);
    if (!o.unit) check("--unit", "expected bytes, KiB, MiB, GiB, kB, MB or GB, found '" + unit + "'");
  }
  if (given("--theme")) {
    // Held in two places: o.theme is filled only when a theme was asked for, while the picture
    // keeps its own default until then.
    o.theme = themeNamed(theme);
    if (!o.theme) check("--theme", "expected light or dark, found '" + theme + "'");
    else o.picture.theme = *o.theme;
  }
  if (given("--palette")) {
    if (const auto named = paletteNamed(palette)) o.picture.schemes.palette = *named;
    else check("--palette", "expected default, okabe-ito or grey, found '" + palette + "'");
  }
  if (given("--color-scale")) {
    if (const auto named = colourScaleNamed(colorScale)) o.picture.schemes.scale = *named;
    else check("--color-scale", "expected default, blues, viridis or greys, found '" + colorScale + "'");
  }
  o.showProgress = !noProgress;
  // Problems recorded by check end here. The tests below return directly, so their messages appear
  // only once all the values above are in order.
  if (!wrong.empty()) return usageError(wrong);

  o.picture.maxDepth = depthLimit;
  o.picture.labels = !noLabels;
  o.picture.colorBy = o.colorBy;
  if (o.colorBy.empty()) return usageError("--color-by: give branch, depth or the name of a field");
  // Tested only when the option was given: without it the key is empty, which reservedWeightKey
  // would refuse although it just means the default fields.
  if (given("--weight") && reservedWeightKey(o.read.weightKey))
    return usageError("--weight: '" + o.read.weightKey + "' cannot name the weight (it is empty or a name used for labels and layout)");
  if (given("--min-angle")) {
    const std::string wrong = readAngle(minAngle, o.picture.minAngle);
    if (!wrong.empty()) return usageError("--min-angle: " + wrong);
  }
  if (given("--path-separator")) {
    // Counts bytes, since the separator is stored as a single char: an accented letter, two bytes
    // or more in UTF-8, is refused along with the empty text.
    if (separator.size() != 1) return usageError("--path-separator: expected one character, found '" + separator + "'");
    o.read.pathSeparator = separator[0];
  }
  if (given("--path-column")) {
    if (o.read.pathColumn.empty()) return usageError("--path-column: expected a column name");
    // The column has a default name, so its value cannot show whether the user chose it. This flag
    // does, and the conflict with --path is tested on it.
    o.read.pathColumnGiven = true;
  }
  // Keys given by the user replace the default ones and do not add to them: with "--children-key
  // contents" alone, "children" is no longer such a key.
  if (!childrenKeys.empty()) o.read.childrenKeys = childrenKeys;
  for (const std::string& key : o.read.childrenKeys)
    if (key.empty() || key == o.read.nameKey) return usageError("--children-key: '" + key + "' cannot hold the children (it is empty or the name key)");
  if (o.read.childrenKeys.size() > 16) return usageError("--children-key: at most 16 keys");
  if (o.read.nameKey.empty()) return usageError("--name-key: expected a key");
  // An empty JSON pointer is valid and means the whole document, so the text alone cannot show
  // whether the option was given.
  o.read.jsonRootGiven = given("--json-root");
  if (given("--path-missing")) {
    if (pathMissing == "skip") o.read.pathMissing = ReadOptions::PathMissing::Skip;
    else if (pathMissing == "fill") o.read.pathMissing = ReadOptions::PathMissing::Fill;
    else return usageError("--path-missing: expected skip or fill, found '" + pathMissing + "'");
  }
  if (given("--missing-name")) {
    if (missingName.empty()) return usageError("--missing-name: expected a name");
    // Has to follow the reading of --path-missing, as it looks at the result. With skip, or with
    // the default refusal, no name would ever be added.
    if (o.read.pathMissing != ReadOptions::PathMissing::Fill) return usageError("--missing-name names what --path-missing fill adds; give both");
    o.read.missingName = missingName;
  }
  if (given("--name-column")) {
    if (nameColumn.empty()) return usageError("--name-column: expected a column name");
    o.read.nameColumn = nameColumn;
  }
  if (given("--branch-values")) {
    // "ignore" is accepted but sets nothing, being the default already.
    if (branchValues == "remainder") o.read.branchValues = ReadOptions::BranchValues::Remainder;
    else if (branchValues == "total") o.read.branchValues = ReadOptions::BranchValues::Total;
    else if (branchValues != "ignore") return usageError("--branch-values: expected remainder, total or ignore, found '" + branchValues + "'");
  }
  // Catches the empty pieces kept by the split above, from "--path a,,b", a comma at either end,
  // or an empty value.
  for (const std::string& column : o.read.pathColumns)
    if (column.empty()) return usageError("--path: an empty column name");
  if (!o.read.pathColumns.empty() && o.read.pathColumnGiven)
    return usageError("--path and --path-column name the path two ways; give one");
  // The same flag serves two inputs: the directory scan reads it from o.directory, the readers of
  // files from o.read.
  o.read.apparentSize = o.directory.apparentSize;
  // Only a field of the input has to be kept by the reader; "branch" and "depth" are reserved
  // words here, so a field with one of these names cannot be chosen for colouring.
  if (o.colorBy != "branch" && o.colorBy != "depth") o.read.keptField = o.colorBy;
  for (const Format& f : formats())
    for (std::string_view name : f.options) {
      // An option can be listed by several formats, as --weight is by json, csv, tsv and auto, so
      // it is added only if not yet present. --color-by is left out here because it concerns the
      // reader only when it names a field.
      if (given(name) && name != "--color-by" && !o.read.gave(std::string(name))) o.read.given.emplace_back(name);
    }
  // Colours by branch or depth need nothing of the input; by a field, a reader that keeps it.
  if (!o.read.keptField.empty()) o.read.given.emplace_back("--color-by");

  // Input format: the option, else told as the pipeline tells it (by the directory test, the
  // name, or the content).
  o.inputFormat = inputFormat.empty() ? inputFormatFor(o.input) : findFormat(Direction::Input, inputFormat);
  if (!o.inputFormat) {
    struct stat st;
    // Two causes are told apart, with different exit statuses: a path that does not exist is bad
    // input, while an existing file of unknown kind is a usage error that the user can solve with
    // --input-format.
    if (::stat(o.input.c_str(), &st) != 0) {
      ParseResult r;
      r.exitStatus = ExitStatus::BadInput;
      r.toStderr = true;
      r.message = "petalon: " + o.input + ": no such file or directory\n";
      return r;
    }
    return usageError(o.input + ": cannot tell the input format from the name; expected a " + extensionList(Direction::Input) +
                      " file or a directory, or give --input-format " + formatNames(Direction::Input, "|", "|") +
                      " (auto tells by the content)");
  }
  if (o.input == "-" && o.inputFormat->name == "dir")
    return usageError("--input-format dir needs a directory, not standard input");

  // Output format: the option, else the extension, else SVG on standard output or on a stream
  // such as /dev/null, a FIFO or /dev/fd/N, which is written as standard output would be.
  if (!outputFormat.empty()) {
    o.outputFormat = findFormat(Direction::Output, outputFormat);
  } else if (o.toStdout() || isStream(o.output)) {
    o.outputFormat = findFormat(Direction::Output, "svg");
  } else if (!(o.outputFormat = formatForPath(Direction::Output, o.output))) {
    return usageError("-o " + o.output + ": cannot tell the output format from the name; expected " +
                      extensionList(Direction::Output) + ", or give --format " + formatNames(Direction::Output, "|", "|"));
  }

  struct stat in, out;
  // Device and inode together identify a file, so a different spelling of the path, a symbolic
  // link or a hard link to the input is recognised too. An output that does not exist yet fails
  // its stat and cannot be the input.
  if (!o.toStdout() && ::stat(o.input.c_str(), &in) == 0 && ::stat(o.output.c_str(), &out) == 0 &&
      in.st_dev == out.st_dev && in.st_ino == out.st_ino)
    return usageError("-o " + o.output + ": the output would replace the input");

  // An option that belongs to some formats must belong to one of those chosen.
  for (const Format& f : formats())
    for (std::string_view name : f.options) {
      if (!given(name)) continue;
      // One of the two formats is enough: --weight belongs to the input and --title to the output.
      // With SVG output, --dpi is taken by neither side and gives "--dpi applies only to PNG
      // output".
      if (!takesOption(*o.inputFormat, name) && !takesOption(*o.outputFormat, name))
        return usageError(std::string(name) + " applies only to " + formatsTaking(name));
    }

  for (std::string& pattern : excludes) o.directory.exclude.add(std::move(pattern));
  // The files are read only after the formats are settled, so --exclude-from with an input that
  // does not take it is refused without opening anything. Their patterns are added after those
  // given directly with --exclude.
  for (const std::string& path : excludeFiles) try {
      o.directory.exclude.addFromFile(path);
    } catch (const InputError& e) {
      ParseResult r;
      // The command line itself is well formed; what failed is reading a file it names, so the
      // status is that of bad input.
      r.exitStatus = ExitStatus::BadInput;
      r.toStderr = true;
      r.message = std::string("petalon: --exclude-from ") + e.what() + "\n";
      return r;
    }

  // Only a terminal is refused: with a pipe or a redirected standard output the bytes are written
  // as usual.
  if (o.outputFormat->binary && o.toStdout() && ::isatty(1))
    return usageError(std::string(o.outputFormat->label) + " is not for a terminal: give -o FILE, or redirect standard output");
  // A limit of 0 means that the format has none. The message converts the limit to int so that it
  // reads as a whole number, without the decimals to_string gives a floating-point value.
  if (o.outputFormat->maxSidePx > 0 && o.picture.sizePx > o.outputFormat->maxSidePx)
    return usageError("--size: a " + std::string(o.outputFormat->label) + " is at most " +
                      std::to_string(int(o.outputFormat->maxSidePx)) + " pixels wide");

  // The one place where options are stored in a result. They are moved, so o must not be used
  // after this.
  ParseResult r;
  r.options = std::move(o);
  return r;
}


} // namespace petalon
