#include "cli/Options.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include <CLI/CLI.hpp>

namespace petalon {

namespace {

std::string lowerExtension(const std::string& path) {
  const auto slash = path.find_last_of('/');
  const auto dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

bool isDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

ParseResult usageError(const std::string& message) {
  ParseResult r;
  r.exitStatus = 2;
  r.toStderr = true;
  r.message = "petalon: " + message + "\nRun with --help for more information.\n";
  return r;
}

// Property names the command or the layout use themselves: a weight of that name would clash.
bool reservedWeightKey(const std::string& key) {
  return key.empty() || key == "name" || key == "children" || key.rfind("view", 0) == 0;
}

} // namespace

ParseResult parseCommandLine(int argc, const char* const* argv) {
  CLI::App app{"Draws a rooted weighted tree (a JSON hierarchy, a CSV/TSV table or a directory)\n"
               "as a sunburst: SVG, or the layout's data as JSON or TSV.",
               "petalon"};
  app.set_version_flag("--version", std::string("petalon ") + PETALON_VERSION);
  app.get_formatter()->column_width(30);

  Options o;
  std::string inputFormat, outputFormat;
  int maxDepth = -1;
  bool noLabels = false;

  app.add_option("INPUT", o.input, "A .json hierarchy ('-' reads standard input), a .csv/.tsv table or a directory")
      ->required()
      ->type_name("PATH");
  app.add_option("-o,--output", o.output, "Output file: .svg, .json or .tsv (standard output when absent: SVG)")
      ->type_name("FILE");
  app.add_option("-i,--input-format", inputFormat, "Read INPUT as json, csv, tsv or dir instead of guessing")
      ->check(CLI::IsMember({"json", "csv", "tsv", "dir"}));
  app.add_option("-f,--format", outputFormat, "Write svg, json or tsv whatever the output's extension")
      ->check(CLI::IsMember({"svg", "json", "tsv"}));
  auto* weightOpt = app.add_option("-w,--weight", o.weightKey, "Leaf weight field or column")->capture_default_str()->type_name("KEY");
  app.add_flag("--equal-thickness", o.equalThickness, "Rings of equal thickness (default: equal area)");
  auto* svgGroup = app.add_option_group("SVG output");
  auto* maxDepthOpt = svgGroup->add_option("--max-depth", maxDepth, "Draw no level deeper than N (the root is level 0)")
      ->type_name("N")
      ->check(CLI::NonNegativeNumber);
  auto* minAngleOpt = svgGroup->add_option("--min-angle", o.svg.minAngle, "Leave out sectors narrower than RADIANS, saying how many")
      ->type_name("RADIANS")
      ->check(CLI::NonNegativeNumber);
  auto* noLabelsOpt = svgGroup->add_flag("--no-labels", noLabels, "Draw no labels");
  auto* titleOpt = svgGroup->add_option("--title", o.svg.title, "A title for the picture")->type_name("TEXT");
  auto* dirGroup = app.add_option_group("Directory input");
  auto* apparentOpt = dirGroup->add_flag("--apparent-size", o.directory.apparentSize, "File lengths instead of bytes allocated on disk");
  auto* oneFsOpt = dirGroup->add_flag("-x,--one-file-system", o.directory.oneFileSystem, "Stay on the file system of INPUT");
  app.add_option("--plugin", o.pluginPath, "Layout plug-in module to load instead of the installed one")
      ->type_name("PATH")
      ->check(CLI::ExistingFile);
  app.add_flag("--timings", o.timings, "Print the time of each phase on standard error");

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

  o.svg.maxDepth = maxDepth;
  o.svg.labels = !noLabels;
  if (reservedWeightKey(o.weightKey))
    return usageError("--weight: '" + o.weightKey + "' cannot name the weight (it is empty or a name used for labels and layout)");

  // Input format: the option, else the directory test, else the extension.
  const std::string inExt = lowerExtension(o.input);
  if (!inputFormat.empty()) {
    o.inputFormat = inputFormat == "json"  ? InputFormat::Json
                    : inputFormat == "csv" ? InputFormat::Csv
                    : inputFormat == "tsv" ? InputFormat::Tsv
                                           : InputFormat::Directory;
  } else if (o.input == "-") {
    o.inputFormat = InputFormat::Json;
  } else if (isDirectory(o.input)) {
    o.inputFormat = InputFormat::Directory;
  } else if (inExt == "json") {
    o.inputFormat = InputFormat::Json;
  } else if (inExt == "csv") {
    o.inputFormat = InputFormat::Csv;
  } else if (inExt == "tsv" || inExt == "tab") {
    o.inputFormat = InputFormat::Tsv;
  } else {
    struct stat st;
    if (::stat(o.input.c_str(), &st) != 0) {
      ParseResult r;
      r.exitStatus = 1;
      r.toStderr = true;
      r.message = "petalon: " + o.input + ": no such file or directory\n";
      return r;
    }
    return usageError(o.input + ": cannot tell the input format from the name; expected a .json, .csv or .tsv "
                      "file or a directory, or give --input-format json|csv|tsv|dir");
  }
  if (o.input == "-" && o.inputFormat == InputFormat::Directory)
    return usageError("--input-format dir needs a directory, not standard input");

  // Output format: the option, else the extension, else SVG on standard output.
  const std::string outExt = lowerExtension(o.output);
  if (!outputFormat.empty()) {
    o.outputFormat = outputFormat == "svg" ? OutputFormat::Svg : outputFormat == "json" ? OutputFormat::Json : OutputFormat::Tsv;
  } else if (o.toStdout() || outExt == "svg") {
    o.outputFormat = OutputFormat::Svg;
  } else if (outExt == "json") {
    o.outputFormat = OutputFormat::Json;
  } else if (outExt == "tsv") {
    o.outputFormat = OutputFormat::Tsv;
  } else {
    return usageError("-o " + o.output + ": cannot tell the output format from the name; expected .svg, .json or .tsv, "
                      "or give --format svg|json|tsv");
  }

  struct stat in, out;
  if (!o.toStdout() && ::stat(o.input.c_str(), &in) == 0 && ::stat(o.output.c_str(), &out) == 0 &&
      in.st_dev == out.st_dev && in.st_ino == out.st_ino)
    return usageError("-o " + o.output + ": the output would replace the input");

  if (o.outputFormat != OutputFormat::Svg)
    for (const CLI::Option* opt : {maxDepthOpt, minAngleOpt, noLabelsOpt, titleOpt})
      if (opt->count() > 0) return usageError(opt->get_name() + " applies only to SVG output");
  if (o.inputFormat != InputFormat::Directory)
    for (const CLI::Option* opt : {apparentOpt, oneFsOpt})
      if (opt->count() > 0) return usageError(opt->get_name() + " applies only to a directory input");
  if (o.inputFormat == InputFormat::Directory && weightOpt->count() > 0)
    return usageError("--weight applies only to JSON and table inputs (a directory is weighed in bytes)");

  ParseResult r;
  r.options = std::move(o);
  return r;
}

} // namespace petalon
