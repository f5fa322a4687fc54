#include "cli/Options.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <sstream>
#include <vector>

#include <CLI/CLI.hpp>

#include "engine/io/InputError.h"

namespace petalon {

namespace {

bool isDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ".svg, .json or .tsv": the extensions of one direction's formats.
std::string extensionList(Direction direction) {
  std::string s;
  std::vector<std::string> all;
  for (const Format& f : formats())
    if (f.direction == direction)
      for (std::string_view ext : f.extensions) all.push_back("." + std::string(ext));
  for (std::size_t i = 0; i < all.size(); ++i) s += (i == 0 ? "" : i + 1 == all.size() ? " or " : ", ") + all[i];
  return s;
}

// A FIFO, a socket or a shell's <(...): a name that says nothing of what comes through it.
bool isPipe(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

// The largest image cairo draws.
constexpr double MAX_PNG_PIXELS = 32767;

// An existing destination that is not a file to replace but a stream to write.
bool isStream(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

ParseResult usageError(const std::string& message) {
  ParseResult r;
  r.exitStatus = ExitStatus::BadUsage;
  r.toStderr = true;
  r.message = "petalon: " + message + "\nRun with --help for more information.\n";
  return r;
}

// Property names the command or the layout use themselves: a weight of that name would clash.
bool reservedWeightKey(const std::string& key) {
  return key.empty() || key == "name" || key == "children" || key.rfind("view", 0) == 0;
}

// Whether text is a number as people write it: digits with an optional sign, point and exponent.
// A parser alone also takes "nan", "inf" and hexadecimal ("0x1p-3"), and a NaN passes every
// range check.
bool isDecimal(std::string_view text) {
  std::size_t p = 0;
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
  if (mantissa == 0) return false;
  if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
    ++p;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
    if (digits() == 0) return false;
  }
  return p == text.size();
}

CLI::Validator decimalNumber(bool nonNegative = false) {
  return CLI::Validator(
      [nonNegative](std::string& text) -> std::string {
        if (!isDecimal(text)) return "expected a decimal number, found " + text;
        const double value = std::strtod(text.c_str(), nullptr);
        if (!std::isfinite(value)) return "the number " + text + " is out of range";
        if (nonNegative && value < 0) return "expected a number of 0 or more, found " + text;
        return {};
      },
      "");
}

// "0.01" (radians) or "0.5deg" into radians; what is wrong with the text, or empty.
std::string readAngle(std::string text, double& radians) {
  const std::string given = text;
  double scale = 1;
  for (const char* unit : {"deg", "°"}) {
    const std::string u = unit;
    if (text.size() > u.size() && text.compare(text.size() - u.size(), u.size(), u) == 0) {
      text.resize(text.size() - u.size());
      scale = std::numbers::pi / 180;
      break;
    }
  }
  if (scale == 1 && text.size() > 3 && text.compare(text.size() - 3, 3, "rad") == 0) text.resize(text.size() - 3);
  if (!isDecimal(text))
    return "expected a decimal number of radians, or of degrees as in 0.5deg, found '" + given + "'";
  const double value = std::strtod(text.c_str(), nullptr);
  if (!std::isfinite(value)) return "the number '" + given + "' is out of range";
  if (value < 0) return "expected a number of 0 or more, found '" + given + "'";
  radians = value * scale;
  return {};
}

} // namespace

ParseResult parseCommandLine(int argc, const char* const* argv) {
  CLI::App app{"Draws a rooted weighted tree (a JSON hierarchy or list of records, a CSV/TSV table, an ncdu\n"
               "export or a directory) as a sunburst: SVG, PNG or PDF, the layout's data as JSON or TSV, or the tree\n"
               "as an ncdu export.",
               "petalon"};
  app.footer("Inputs, one example each:\n"
             "  JSON hierarchy (as d3's flare.json)  petalon flare.json -o flare.svg\n"
             "  JSON list of records (as vega's)     petalon flare-records.json -o flare.svg\n"
             "  table of ids and parents             petalon org.csv -o org.svg   (id,parent,name,size; or plotly's\n"
             "                                       ids,parents,labels,values; several top-level rows get one root)\n"
             "  table of paths                       petalon files.tsv -o files.svg   (path,size; repeated paths add up)\n"
             "  dotted ids (as d3's stratify)        petalon flare.csv --path-column id --path-separator . -o flare.svg\n"
             "  columns as levels (plotly's path)    petalon sales.csv --path region,country --weight revenue -o sales.svg\n"
             "  ncdu or gdu export                   ncdu -o usr.ncdu /usr; petalon usr.ncdu -o usr.svg\n"
             "  directory                            petalon . -o here.svg\n"
             "Without --weight, leaves weigh their \"size\", else \"value\", else \"values\", else 1 each (a count).");
  app.set_version_flag("--version", std::string("petalon ") + PETALON_VERSION);
  app.get_formatter()->column_width(30);

  Options o;
  std::string inputFormat, outputFormat;
  int maxDepth = -1;
  bool noLabels = false;
  std::vector<std::string> excludes, excludeFiles;

  app.add_option("INPUT", o.input, "A .json hierarchy or list of records ('-' reads standard input), a .csv/.tsv table, an ncdu export or a directory")
      ->required()
      ->type_name("PATH");
  std::vector<std::string> inputNames, outputNames;
  for (const Format& f : formats()) (f.direction == Direction::Input ? inputNames : outputNames).emplace_back(f.name);
  app.add_option("-o,--output", o.output, "Output file, its format told by the extension (standard output when absent: SVG)")
      ->type_name("FILE");
  app.add_option("-i,--input-format", inputFormat, "Read INPUT as " + formatNames(Direction::Input) + " instead of guessing")
      ->check(CLI::IsMember(inputNames));
  app.add_option("-f,--format", outputFormat, "Write " + formatNames(Direction::Output) + " whatever the output's extension")
      ->check(CLI::IsMember(outputNames));
  auto* weight = app.add_option("-w,--weight", o.read.weightKey,
                                 "Leaf weight field or column (default: the first of size, value and values that a leaf has, "
                                 "else a count of leaves)")
                      ->type_name("KEY");
  app.add_flag("--count", o.read.countLeaves, "Weigh every leaf 1: the picture counts leaves")->excludes(weight);
  auto* tableGroup = app.add_option_group("Tables and record lists");
  tableGroup->add_option("--path", o.read.pathColumns, "Build the tree from these columns in order (an empty cell ends a path)")
      ->type_name("COL[,COL...]")
      ->delimiter(',');
  tableGroup->add_option("--path-column", o.read.pathColumn, "The column holding whole paths (default: path)")->type_name("NAME");
  std::string separator;
  tableGroup->add_option("--path-separator", separator, "What separates the parts of a path (default: /)")->type_name("CHAR");
  tableGroup->add_option("--name-column", o.read.nameColumn,
                         "The column naming the nodes (default: name or labels with ids; the path's last part with paths)")
      ->type_name("COL");
  std::string pathMissing, branchValues;
  tableGroup->add_option("--path-missing", pathMissing,
                         "An empty cell in the middle of a path: leave that level out of the row (skip) or name it (fill); "
                         "refused by default")
      ->type_name("skip|fill");
  tableGroup->add_option("--missing-name", o.read.missingName, "The name --path-missing fill gives (default: (none))")
      ->type_name("TEXT");
  app.add_option("--branch-values", branchValues,
                 "A weight on a node with children: its own part beside its children's (remainder), its whole of "
                 "which they are a part (total), or left out with a warning (ignore, the default), as plotly's branchvalues")
      ->type_name("remainder|total|ignore");
  auto* jsonGroup = app.add_option_group("JSON hierarchies");
  std::vector<std::string> childrenKeys;
  jsonGroup->add_option("--children-key", childrenKeys,
                        "The key holding a node's children (default: children; contents for tree -J); repeatable")
      ->type_name("KEY");
  jsonGroup->add_option("--name-key", o.read.nameKey, "The key holding a node's name (default: name; target for findmnt -J)")
      ->type_name("KEY");
  jsonGroup->add_option("--json-root", o.read.jsonRoot,
                        "Where in the document the tree begins, as a JSON pointer (/filesystems for findmnt -J)")
      ->type_name("POINTER");
  tableGroup->add_option("--root-name", o.read.rootName,
                         "The root above several top-level nodes (default: the input file's name without extension)")
      ->type_name("TEXT");
  app.add_option("--max-input-bytes", o.maxInputBytes, "Refuse a file or standard input longer than this")
      ->capture_default_str()
      ->transform(CLI::AsSizeValue(false))
      ->type_name("BYTES");
  app.add_flag("--equal-thickness", o.equalThickness, "Rings of equal thickness (default: equal area)");
  auto* pictureGroup = app.add_option_group("Pictures (SVG, PNG, PDF)");
  pictureGroup->add_option("--size", o.picture.sizePx, "Width and height of the picture (points for PDF)")
      ->capture_default_str()
      ->type_name("PX")
      ->check(CLI::Range(16.0, 100000.0));
  pictureGroup->add_option("--min-font", o.picture.minFontPx, "No label smaller than this")
      ->capture_default_str()
      ->type_name("PX")
      ->check(decimalNumber())
      ->check(CLI::Range(1.0, 1000.0));
  pictureGroup->add_option("--color-by", o.colorBy, "Colours by first-level branch, by depth, or by a field of the input")
      ->capture_default_str()
      ->type_name("branch|depth|FIELD");
  pictureGroup->add_option("--max-depth", maxDepth, "Draw no level deeper than N (the root is level 0)")
      ->type_name("N")
      ->check(CLI::NonNegativeNumber);
  std::string minAngle;
  pictureGroup->add_option("--min-angle", minAngle,
                           "Leave out sectors narrower than ANGLE (radians, or degrees as in 0.5deg), saying how many "
                           "(default: those under 0.25 px; 0 draws all)")
      ->type_name("ANGLE");
  pictureGroup->add_flag("--no-labels", noLabels, "Draw no labels");
  pictureGroup->add_option("--title", o.picture.title, "A title for the picture")->type_name("TEXT");
  pictureGroup->add_option("--dpi", o.dotsPerInch, "Pixels per inch the PNG is meant for: its printed size")
      ->capture_default_str()
      ->type_name("DPI")
      ->check(CLI::Range(1.0, 100000.0));
  auto* dirGroup = app.add_option_group("Directory input");
  dirGroup->add_flag("--apparent-size", o.directory.apparentSize, "File lengths instead of bytes allocated on disk");
  dirGroup->add_flag("-x,--one-file-system", o.directory.oneFileSystem, "Stay on the file system of INPUT");
  dirGroup->add_option("--exclude", excludes, "Leave out entries whose name or path tail matches PATTERN (repeatable)")
      ->type_name("PATTERN");
  dirGroup->add_option("--exclude-from", excludeFiles, "Leave out entries matching any pattern in FILE, one a line")
      ->type_name("FILE");
  app.add_option("--plugin", o.pluginPath, "Layout plug-in module to load instead of the installed one")
      ->type_name("PATH")
      ->check(CLI::ExistingFile);
  app.add_option("--threads", o.threads, "Threads for the scan and other parallel work (default: the cores available)")
      ->type_name("N")
      ->check(CLI::Range(1u, 4096u));
  app.add_flag("--timings", o.timings, "Print the time of each phase and the peak memory so far on standard error");

  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    std::ostringstream out, err;
    app.exit(e, out, err);
    ParseResult r;
    r.message = out.str() + err.str();
    return r;
  } catch (const CLI::ParseError& e) {
    return usageError(e.what());
  }

  o.picture.maxDepth = maxDepth;
  o.picture.labels = !noLabels;
  o.picture.colorBy = o.colorBy;
  if (o.colorBy.empty()) return usageError("--color-by: give branch, depth or the name of a field");
  if (weight->count() > 0 && reservedWeightKey(o.read.weightKey))
    return usageError("--weight: '" + o.read.weightKey + "' cannot name the weight (it is empty or a name used for labels and layout)");
  if (!minAngle.empty()) {
    const std::string wrong = readAngle(minAngle, o.picture.minAngle);
    if (!wrong.empty()) return usageError("--min-angle: " + wrong);
  }
  if (!separator.empty()) {
    if (separator.size() != 1) return usageError("--path-separator: expected one character, found '" + separator + "'");
    o.read.pathSeparator = separator[0];
  }
  if (app.get_option("--path-column")->count() > 0) {
    if (o.read.pathColumn.empty()) return usageError("--path-column: expected a column name");
    o.read.pathColumnGiven = true;
  }
  if (!childrenKeys.empty()) o.read.childrenKeys = childrenKeys;
  for (const std::string& key : o.read.childrenKeys)
    if (key.empty() || key == o.read.nameKey) return usageError("--children-key: '" + key + "' cannot hold the children (it is empty or the name key)");
  if (o.read.childrenKeys.size() > 16) return usageError("--children-key: at most 16 keys");
  if (o.read.nameKey.empty()) return usageError("--name-key: expected a key");
  o.read.jsonRootGiven = app.get_option("--json-root")->count() > 0;
  if (!pathMissing.empty()) {
    if (pathMissing == "skip") o.read.pathMissing = ReadOptions::PathMissing::Skip;
    else if (pathMissing == "fill") o.read.pathMissing = ReadOptions::PathMissing::Fill;
    else return usageError("--path-missing: expected skip or fill, found '" + pathMissing + "'");
  }
  if (app.get_option("--missing-name")->count() > 0) {
    if (o.read.missingName.empty()) return usageError("--missing-name: expected a name");
    if (o.read.pathMissing != ReadOptions::PathMissing::Fill) return usageError("--missing-name names what --path-missing fill adds; give both");
  }
  if (app.get_option("--name-column")->count() > 0 && o.read.nameColumn.empty()) return usageError("--name-column: expected a column name");
  if (!branchValues.empty()) {
    if (branchValues == "remainder") o.read.branchValues = ReadOptions::BranchValues::Remainder;
    else if (branchValues == "total") o.read.branchValues = ReadOptions::BranchValues::Total;
    else if (branchValues != "ignore") return usageError("--branch-values: expected remainder, total or ignore, found '" + branchValues + "'");
  }
  for (const std::string& column : o.read.pathColumns)
    if (column.empty()) return usageError("--path: an empty column name");
  if (!o.read.pathColumns.empty() && o.read.pathColumnGiven)
    return usageError("--path and --path-column name the path two ways; give one");
  o.read.apparentSize = o.directory.apparentSize;
  if (o.colorBy != "branch" && o.colorBy != "depth") o.read.keptField = o.colorBy;
  for (const Format& f : formats())
    for (std::string_view name : f.options) {
      const CLI::Option* option = app.get_option_no_throw(std::string(name));
      if (option && option->count() > 0 && name != "--color-by" && !o.read.gave(std::string(name))) o.read.given.emplace_back(name);
    }
  // Colours by branch or depth need nothing of the input; by a field, a reader that keeps it.
  if (!o.read.keptField.empty()) o.read.given.emplace_back("--color-by");

  // Input format: the option, else the directory test, else the extension (a .gz or .zst file's
  // name without it), else the content for standard input, pipes and compressed files.
  if (!inputFormat.empty()) {
    o.inputFormat = findFormat(Direction::Input, inputFormat);
  } else if (o.input == "-") {
    o.inputFormat = findFormat(Direction::Input, "auto");
  } else if (isDirectory(o.input)) {
    o.inputFormat = findFormat(Direction::Input, "dir");
  } else {
    const std::string_view named = withoutCompressionExtension(o.input);
    o.inputFormat = formatForPath(Direction::Input, named);
    if (!o.inputFormat && (isPipe(o.input) || named.size() < o.input.size())) o.inputFormat = findFormat(Direction::Input, "auto");
  }
  if (!o.inputFormat) {
    struct stat st;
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
  if (!o.toStdout() && ::stat(o.input.c_str(), &in) == 0 && ::stat(o.output.c_str(), &out) == 0 &&
      in.st_dev == out.st_dev && in.st_ino == out.st_ino)
    return usageError("-o " + o.output + ": the output would replace the input");

  // An option that belongs to some formats must belong to one of those chosen.
  for (const Format& f : formats())
    for (std::string_view name : f.options) {
      const CLI::Option* option = app.get_option_no_throw(std::string(name));
      if (!option || option->count() == 0) continue;
      if (!takesOption(*o.inputFormat, name) && !takesOption(*o.outputFormat, name))
        return usageError(std::string(name) + " applies only to " + formatsTaking(name));
    }

  for (std::string& pattern : excludes) o.directory.exclude.add(std::move(pattern));
  for (const std::string& path : excludeFiles) try {
      o.directory.exclude.addFromFile(path);
    } catch (const InputError& e) {
      ParseResult r;
      r.exitStatus = ExitStatus::BadInput;
      r.toStderr = true;
      r.message = std::string("petalon: --exclude-from ") + e.what() + "\n";
      return r;
    }

  if (o.outputFormat->binary && o.toStdout() && ::isatty(1))
    return usageError(std::string(o.outputFormat->label) + " is not for a terminal: give -o FILE, or redirect standard output");
  if (o.outputFormat->name == "png" && o.picture.sizePx > MAX_PNG_PIXELS)
    return usageError("--size: a PNG is at most " + std::to_string(int(MAX_PNG_PIXELS)) + " pixels wide");

  ParseResult r;
  r.options = std::move(o);
  return r;
}

} // namespace petalon
