// The options people bring from disk tools and plotting libraries, end to end: the order of the
// children, the ring rule, the theme, palettes and scales, units, titles, the centre of a table
// of several top-level rows, and their refusals.
#include "tests/cli/CommandFixture.h"

#include <simdjson.h>

#include <sys/vfs.h>

#include <algorithm>
#include <regex>

namespace petalon::test {
namespace {

// Runs the command on small inputs and reads back the SVG, HTML, JSON or error text it leaves.
// Helpers turn an output into a plain list, such as node names or sector colours, which is then
// compared with a list worked out by hand; scans are measured against du instead. The three
// fixtures share CommandTest's folder dir: one for the look of the picture, one that plants a fake
// viewer for --open, one for the scan options. Runs within a test often write to the same output
// name, so a result has to be read before the next run.
const char* const TREE_JSON = R"({"name":"root","children":[
  {"name":"b","size":2},{"name":"a","size":2},{"name":"big","children":[{"name":"y","size":1},{"name":"x","size":7}]},
  {"name":"c","size":5}]})";

// The names of the nodes of a JSON output, in node order.
std::vector<std::string> namesIn(const fs::path& json) {
  // The parser owns the memory behind doc and its strings, so the names are copied out before it
  // goes away at the return.
  simdjson::dom::parser parser;
  simdjson::dom::element doc;
  EXPECT_EQ(parser.load(json.string()).get(doc), simdjson::SUCCESS);
  std::vector<std::string> names;
  for (simdjson::dom::element n : doc["nodes"].get_array()) names.emplace_back(std::string_view(n["name"]));
  return names;
}

// Every fill="#rrggbb" of the sector paths of an SVG.
std::vector<std::string> sectorFills(const std::string& svg) {
  std::vector<std::string> fills;
  // Matches a path whose fill directly follows its d attribute; group 1 is the colour, in
  // lower-case hex. The raw string needs its re delimiter because the pattern itself contains a
  // parenthesis followed by a quote, which would end a plain one.
  const std::regex path(R"re(<path d="[^"]*" fill="(#[0-9a-f]{6})")re");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), path); it != std::sregex_iterator(); ++it)
    fills.push_back((*it)[1]);
  return fills;
}

class PresentationOptions : public CommandTest {};

// Nodes come out depth first, with a folder's children right behind it, and sorting applies at
// each level. By size, big (1 + 7 = 8) precedes c (5), and inside it x (7) precedes y (1). The tie
// of a and b at 2 goes to a, although the input has b first, so names settle ties.
TEST_F(PresentationOptions, SortOrdersTheChildrenWithDefaultsByInput) {
  const fs::path json = file("t.json", TREE_JSON);
  const fs::path folder = dir / "folder";
  fs::create_directories(folder / "small");
  file("folder/small/one", std::string(10000, '1')); // more than a folder's own blocks
  file("folder/big", std::string(200000, 'b'));
  file("folder/middle", std::string(50000, 'm'));
  const struct {
    fs::path input;
    std::vector<std::string> options;
    // The expected names without the root. In a scan, "." stands for a folder's own size: by
    // default small is followed by one and its own ".", and the last "." is the scanned folder's.
    std::vector<std::string> names;
  } cases[] = {
      {json, {}, {"b", "a", "big", "y", "x", "c"}},
      {json, {"--sort", "none"}, {"b", "a", "big", "y", "x", "c"}},
      {json, {"--sort", "size"}, {"big", "x", "y", "c", "a", "b"}},
      {json, {"--sort", "name"}, {"a", "b", "big", "x", "y", "c"}},
      // A scan: the largest first, unless asked (its own order is by name, "." first).
      {folder, {"--apparent-size"}, {"big", "middle", "small", "one", ".", "."}},
      {folder, {"--apparent-size", "--sort", "none"}, {".", "big", "middle", "small", ".", "one"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {c.input.string(), "-o", (dir / "out.json").string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Outcome o = run(args);
    ASSERT_EQ(o.status, 0) << o.err;
    std::vector<std::string> names = namesIn(dir / "out.json");
    // Erasing the first element of an empty vector is undefined, hence the ASSERT.
    ASSERT_FALSE(names.empty());
    names.erase(names.begin()); // the root
    EXPECT_EQ(names, c.names) << c.input << " " << (c.options.empty() ? "" : c.options.back());
  }
}

TEST_F(PresentationOptions, RingsOfEqualThicknessAroundTheRootsDiscByDefault) {
  const fs::path json = file("t.json", TREE_JSON);
  for (const bool area : {false, true}) {
    std::vector<std::string> args = {json.string(), "-o", (dir / "t.svg").string()};
    if (area) args.push_back("--equal-area");
    ASSERT_EQ(run(args).status, 0);
    // args[2] is the value of -o. Changing it alone gives the JSON of the same layout as the SVG
    // just written.
    args[2] = (dir / "out.json").string();
    ASSERT_EQ(run(args).status, 0);
    const std::string svg = slurp(dir / "t.svg");
    // The root is drawn first: its disc starts at the centre, its ring at radius 5.
    const std::size_t first = svg.find("<path d=\"M");
    ASSERT_NE(first, std::string::npos);
    // The 13 characters compared are exactly the length of the literal. Comparing the outcome with
    // !area checks both ways: the default must start at the centre, and --equal-area must not.
    EXPECT_EQ(svg.compare(first, 13, "<path d=\"M0 0") == 0, !area) << svg.substr(first, 40);
    simdjson::dom::parser parser;
    simdjson::dom::element doc;
    ASSERT_EQ(parser.load((dir / "out.json").string()).get(doc), simdjson::SUCCESS);
    // The nodes are root, b, a, big, y, x in input order, so index 5 is x. Another default order
    // would put a different node here.
    const simdjson::dom::element x = doc["nodes"].at(5); // depth 2
    // Exact comparison of doubles works because 27, 37 and 10 are whole numbers that a double
    // holds without rounding.
    EXPECT_EQ(double(x["innerRadius"]) == 27.0, !area);
    EXPECT_EQ(double(x["outerRadius"]) - double(x["innerRadius"]) == 10.0, !area);
  }
  const Outcome both = run({json.string(), "--equal-area", "--equal-thickness", "-o", (dir / "x.svg").string()});
  EXPECT_EQ(both.status, 2);
  EXPECT_NE(both.err.find("--equal-area"), std::string::npos) << both.err;
}

TEST_F(PresentationOptions, ThemePaletteAndScaleReachThePicture) {
  // The root has children a and b, and b has c and d, so the sectors are root, a, b, c, d at
  // indices 0 to 4. Age is smallest for a (10) and largest for c (40), not for the last row.
  const fs::path csv = file("t.csv", "id,parent,name,size,age\n1,,root,,\n2,1,a,3,10\n3,1,b,2,20\n4,3,c,1,40\n5,3,d,1,30\n");
  // Each call overwrites t.svg, so the text is returned for later comparison. EXPECT is used
  // because an ASSERT cannot return from a lambda that yields a value.
  const auto svgWith = [&](std::vector<std::string> options) {
    std::vector<std::string> args = {csv.string(), "-o", (dir / "t.svg").string()};
    args.insert(args.end(), options.begin(), options.end());
    const Outcome o = run(args);
    EXPECT_EQ(o.status, 0) << o.err;
    return slurp(dir / "t.svg");
  };
  const std::string light = svgWith({}), dark = svgWith({"--theme", "dark"}), explicitLight = svgWith({"--theme", "light"});
  EXPECT_EQ(explicitLight, light);
  EXPECT_NE(light.find("fill=\"#ffffff\""), std::string::npos);
  EXPECT_NE(dark.find("<rect x="), std::string::npos);
  EXPECT_NE(dark.find("fill=\"#1b1b1d\"/>"), std::string::npos) << "the dark background";
  EXPECT_NE(dark.find("<g fill=\"#ececec\""), std::string::npos) << "light text";

  const std::vector<std::string> okabe = sectorFills(svgWith({"--palette", "okabe-ito"}));
  ASSERT_EQ(okabe.size(), 5u);
  // The two top-level branches, a and b, take the palette's first two colours in turn.
  EXPECT_EQ(okabe[1], "#e69f00");
  EXPECT_EQ(okabe[2], "#56b4e9");
  // A grey has equal red, green and blue: the three hex pairs after the # must match, as in
  // #777777.
  for (const std::string& fill : sectorFills(svgWith({"--palette", "grey"})))
    EXPECT_TRUE(fill.substr(1, 2) == fill.substr(3, 2) && fill.substr(3, 2) == fill.substr(5, 2)) << fill;
  // The scale runs from its first colour at the smallest age to its last at the largest.
  const std::vector<std::string> viridis = sectorFills(svgWith({"--color-by", "age", "--color-scale", "viridis"}));
  ASSERT_EQ(viridis.size(), 5u);
  // Index 1 is a, the youngest at 10, and index 3 is c, the oldest at 40: the two ends of the
  // scale.
  EXPECT_EQ(viridis[1], "#440154");
  EXPECT_EQ(viridis[3], "#fde725");
  EXPECT_NE(sectorFills(svgWith({"--color-by", "age", "--color-scale", "greys"}))[1], viridis[1]);
}

TEST_F(PresentationOptions, UnitsShowWeightsAsByteCountsButOutputsKeepThem) {
  // A dpkg table of KiB: 5,531,743 KiB in all.
  const fs::path tsv = file("pkgs.tsv", "path\tsize\nlibs/big\t5000000\nlibs/small\t531743\ndocs\t0\n");
  // The total is 5,531,743. As KiB it is 5,531,743 / 1024^2 = 5.28, shown as 5.3 GiB; as kB it is
  // 5.53, shown as 5.5 GB; as bytes it gives the same digits as KiB but in MiB. The angle brackets
  // pin the whole text, so 15.3 GiB would not match.
  const struct {
    std::vector<std::string> options;
    const char* centre;
  } cases[] = {{{}, ">5,531,743<"}, {{"--unit", "KiB"}, ">5.3 GiB<"}, {{"--unit", "kB"}, ">5.5 GB<"}, {{"--unit", "bytes"}, ">5.3 MiB<"}};
  for (const auto& c : cases) {
    std::vector<std::string> args = {tsv.string(), "-o", (dir / "t.svg").string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(run(args).status, 0);
    EXPECT_NE(slurp(dir / "t.svg").find(c.centre), std::string::npos) << c.centre;
  }
  ASSERT_EQ(run({tsv.string(), "--unit", "KiB", "-o", (dir / "t.html").string()}).status, 0);
  // The page carries the unit as data: bytes per unit of weight, and whether to count in
  // thousands.
  EXPECT_NE(slurp(dir / "t.html").find("\"unit\":{\"bytes\":1024,\"decimal\":false}"), std::string::npos);
  const Outcome json = run({tsv.string(), "--unit", "KiB", "-o", (dir / "t.json").string()});
  EXPECT_EQ(json.status, 2) << "the layout's data keeps the weights as given";
}

TEST_F(PresentationOptions, LongTitlesWrapThenShrinkThenEndInAnEllipsis) {
  const fs::path json = file("t.json", TREE_JSON);
  const auto titleLines = [&](const std::string& title) {
    EXPECT_EQ(run({json.string(), "--title", title, "-o", (dir / "t.svg").string()}).status, 0);
    std::vector<std::string> lines;
    const std::string svg = slurp(dir / "t.svg");
    // Matches title lines by their position, weight and light-theme colour. The font size is left
    // open so that a shrunken title still matches; group 1 is the text of one line.
    const std::regex line(R"re(<text x="0" y="[^"]*" font-size="[^"]*" font-weight="600" fill="#1f1f1f" text-anchor="middle" dominant-baseline="central">([^<]*)</text>)re");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), line); it != std::sregex_iterator(); ++it) lines.push_back((*it)[1]);
    return lines;
  };
  EXPECT_EQ(titleLines("Short"), std::vector<std::string>{"Short"});
  const std::string longer = "Disk usage of the home folder of a developer, drawn on the second day of January";
  const std::vector<std::string> two = titleLines(longer);
  ASSERT_EQ(two.size(), 2u);
  // The break replaces one space and loses nothing else, so joining the lines with a space
  // restores the title.
  EXPECT_EQ(two[0] + " " + two[1], longer);
  // Two words of 400 letters offer a single space to break at, so neither line can fit by wrapping
  // alone.
  const std::string endless(400, 'w');
  const std::vector<std::string> cut = titleLines(endless + " " + endless);
  ASSERT_EQ(cut.size(), 2u);
  // The ellipsis takes three bytes in UTF-8, hence the last three of the line.
  EXPECT_EQ(cut[1].substr(cut[1].size() - 3), "\u2026");
}

// Neither row has a parent, so a root is made above them with weight 3 + 4 = 7. Without
// --root-name it is called regions after the file, and that name appears in the tooltip but not as
// drawn text.
TEST_F(PresentationOptions, SeveralTopLevelRowsShowOnlyTheTotalUnlessTheRootIsNamed) {
  const fs::path csv = file("regions.csv", "id,parent,size\nnorth,,3\nsouth,,4\n");
  for (const bool named : {false, true}) {
    std::vector<std::string> args = {csv.string(), "-o", (dir / "t.svg").string()};
    if (named) args.insert(args.end(), {"--root-name", "World"});
    ASSERT_EQ(run(args).status, 0);
    const std::string svg = slurp(dir / "t.svg");
    EXPECT_EQ(svg.find(">World</text>") != std::string::npos, named);
    EXPECT_EQ(svg.find(">regions</text>"), std::string::npos) << "the file's name is not the centre's";
    EXPECT_NE(svg.find(">7</text>"), std::string::npos);
    EXPECT_NE(svg.find(named ? "<title>World: 7</title>" : "<title>regions: 7</title>"), std::string::npos);
  }
}

TEST_F(PresentationOptions, BadValuesAreRefusedNamingTheOption) {
  const fs::path json = file("t.json", TREE_JSON);
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--sort", "largest"}, "--sort: expected size, name or none, found 'largest'"},
      {{"--theme", "blue"}, "--theme: expected light or dark, found 'blue'"},
      {{"--palette", "rainbow"}, "--palette: expected default, okabe-ito or grey, found 'rainbow'"},
      {{"--color-scale", "jet"}, "--color-scale: expected default, blues, viridis or greys, found 'jet'"},
      {{"--unit", "TB"}, "--unit: expected bytes, KiB, MiB, GiB, kB, MB or GB, found 'TB'"},
      {{"--sortt", "size"}, "--sort"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {json.string(), "-o", (dir / "t.svg").string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = run(args);
    EXPECT_EQ(o.status, 2) << c.args[0];
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    // A refusal must come before the output is created. No run in this test succeeds, so an
    // existing file could only come from a refused one.
    EXPECT_FALSE(fs::exists(dir / "t.svg"));
  }
}

} // namespace
} // namespace petalon::test

namespace petalon::test {
namespace {

// Lets --open start a script in place of a real viewer. fakeViewer plants the script, runWith puts
// its folder on the PATH of the command, and recorded tells what the script was given.
class OpenOption : public CommandTest {
protected:
  // A viewer named `name` in a folder of its own, which writes its arguments to `record`.
  fs::path fakeViewer(const std::string& name) {
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    const fs::path viewer = bin / name;
    // "$*" joins the arguments with spaces on one line, and > overwrites, so the record holds the
    // latest call only. The stream is a temporary and closes at the end of this statement, before
    // the script can be run.
    std::ofstream(viewer) << "#!/bin/sh\nprintf '%s\\n' \"$*\" > \"" << (dir / "record").string() << "\"\n";
    fs::permissions(viewer, fs::perms::owner_all);
    // Returns the folder, not the script, because callers put it on PATH. A second viewer lands in
    // the same folder.
    return bin;
  }
  // Puts env and its NAME=value pairs in front of the command, so the changes reach that run and
  // leave the test process's own environment alone.
  Outcome runWith(std::vector<std::string> environment, std::vector<std::string> args) {
    environment.insert(environment.begin(), "/usr/bin/env");
    return run(std::move(args), {}, environment);
  }
  std::string recorded() { return fs::exists(dir / "record") ? slurp(dir / "record") : std::string("(nothing)"); }
};

TEST_F(OpenOption, TheViewerGetsTheFileAndAMissingOneIsSaidButHarmless) {
  const fs::path json = file("t.json", TREE_JSON);
  // The fake folder comes first, so its xdg-open is found before an installed one.
  const std::string path = "PATH=" + fakeViewer("xdg-open").string() + ":/usr/bin:/bin";
  // A picture with xdg-open, the explorer with $BROWSER (its %s replaced) when it is set.
  Outcome o = runWith({path, "BROWSER="}, {json.string(), "-o", (dir / "t.svg").string(), "--open"});
  EXPECT_EQ(o.status, 0) << o.err;
  // The record is read as soon as the command has ended, so the viewer must have written it by
  // then.
  EXPECT_EQ(recorded(), (dir / "t.svg").string() + "\n");
  fakeViewer("my-browser");
  // BROWSER is a list separated by colons, and its first entry is the one used here: %s becomes
  // the page's path, and other is not reached.
  o = runWith({path, "BROWSER=my-browser --new %s:other"}, {json.string(), "-o", (dir / "t.html").string(), "--open"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(recorded(), "--new " + (dir / "t.html").string() + "\n");

  // Without -o: the explorer, in the cache folder, named on standard error.
  o = runWith({path, "BROWSER=", "XDG_CACHE_HOME=" + (dir / "cache").string()}, {json.string(), "--open"});
  EXPECT_EQ(o.status, 0) << o.err;
  const std::string prefix = "petalon: wrote " + (dir / "cache" / "petalon" / "t-").string();
  ASSERT_EQ(o.err.rfind(prefix, 0), 0u) << o.err;
  // "petalon: wrote " is 15 characters long, so the path runs from there to the end of the line.
  // The prefix check above makes this cut valid.
  const std::string written = o.err.substr(15, o.err.find('\n') - 15);
  EXPECT_EQ(written.substr(written.size() - 5), ".html");
  EXPECT_NE(slurp(written).find("petalon-meta"), std::string::npos);
  EXPECT_EQ(recorded(), written + "\n");

  // No viewer at all: said, the file kept, success.
  fs::remove(dir / "record");
  // PATH names a folder that does not exist and BROWSER is empty, so the lookup finds no viewer.
  o = runWith({"PATH=" + (dir / "nothing").string(), "BROWSER="}, {json.string(), "-o", (dir / "u.svg").string(), "--open"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.err.find("no viewer to open " + (dir / "u.svg").string()), std::string::npos) << o.err;
  EXPECT_TRUE(fs::exists(dir / "u.svg"));

  o = run({json.string(), "-o", "-", "--open"});
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("--open: standard output cannot be opened"), std::string::npos) << o.err;
}

} // namespace
} // namespace petalon::test

namespace petalon::test {
namespace {

// Compares scans with du over the same tree. scanned and du both give a total in bytes, so an
// exclusion is checked by giving du the matching one.
class DiskToolFlags : public CommandTest {
protected:
  // The root's weight of a scan's JSON output, and the names of its first level.
  std::pair<double, std::vector<std::string>> scanned(std::vector<std::string> args) {
    args.insert(args.end(), {"-o", (dir / "scan.json").string()});
    const Outcome o = run(args);
    EXPECT_EQ(o.status, 0) << o.err;
    simdjson::dom::parser parser;
    simdjson::dom::element doc;
    // Without a parsed document there is nothing to read; the empty result then fails the caller's
    // comparisons.
    if (parser.load((dir / "scan.json").string()).get(doc) != simdjson::SUCCESS) return {};
    std::vector<std::string> top;
    for (simdjson::dom::element n : doc["nodes"].get_array())
      if (std::int64_t(n["depth"]) == 1) top.emplace_back(std::string_view(n["name"]));
    // Sorted by name, since a scan lists the largest first and the expected lists should not
    // depend on sizes. "." sorts before letters.
    std::sort(top.begin(), top.end());
    return {double(doc["nodes"].at(0)["weight"]), top};
  }
  unsigned long long du(const std::string& args) {
    // -s prints one total and -B1 counts in bytes of disk use, not file lengths. args goes to the
    // shell unquoted, which lets a caller pass options and a path in one string.
    std::FILE* p = ::popen(("du -s -B1 " + args + " 2>/dev/null").c_str(), "r");
    unsigned long long bytes = 0;
    if (p) {
      if (std::fscanf(p, "%llu", &bytes) != 1) bytes = 0;
      ::pclose(p);
    }
    return bytes;
  }
};

TEST_F(DiskToolFlags, CachesKernelFileSystemsAndPatternFilesAreLeftOut) {
  const fs::path tree = dir / "tree";
  for (const char* folder : {"cache", "fake-cache", "kept", "objects"}) fs::create_directories(tree / folder);
  // A cache is told by this signature at the start of the tag file. fake-cache has the file but
  // another signature, so it must stay in the scan.
  file("tree/cache/CACHEDIR.TAG", "Signature: 8a477f597d28d172789f06886806bc55\n# a cache\n");
  file("tree/cache/blob", std::string(300000, 'c'));
  file("tree/fake-cache/CACHEDIR.TAG", "Signature: not the one\n");
  file("tree/kept/data", std::string(20000, 'k'));
  file("tree/objects/a.o", std::string(9000, 'o'));
  file("patterns", "*.o\n");
  const auto [all, allTop] = scanned({tree.string()});
  EXPECT_EQ(allTop, (std::vector<std::string>{".", "cache", "fake-cache", "kept", "objects"}));
  EXPECT_EQ(all, double(du(tree.string())));
  const auto [cached, cachedTop] = scanned({tree.string(), "--exclude-caches"});
  EXPECT_EQ(cachedTop, (std::vector<std::string>{".", "fake-cache", "kept", "objects"}));
  // du's pattern cache matches the whole name, so fake-cache is still counted. Equal totals show
  // that the cache folder's own blocks are left out along with its contents.
  EXPECT_EQ(cached, double(du("--exclude=cache " + tree.string())));
  // -X is --exclude-from.
  const auto [patterned, unused] = scanned({tree.string(), "-X", (dir / "patterns").string()});
  EXPECT_EQ(patterned, double(du("--exclude-from=" + (dir / "patterns").string() + " " + tree.string())));
  // Guards against a pattern that matches nothing: a.o must really be missing from the total.
  EXPECT_LT(patterned, all);
  // --no-progress is for scans: the progress line shows only on a terminal anyway.
  EXPECT_EQ(run({tree.string(), "--no-progress", "-o", (dir / "p.svg").string()}).err, "");
  EXPECT_EQ(run({file("t.json", TREE_JSON).string(), "--exclude-caches", "-o", (dir / "p.svg").string()}).status, 2);

  // A kernel file system mounted below a folder: /dev/pts, where there is one.
  struct statfs pts;
  // The skip leaves the test here; the checks above have already run.
  if (::statfs("/dev/pts", &pts) != 0 || pts.f_type != 0x1cd1) GTEST_SKIP() << "no devpts at /dev/pts";
  const auto [dev, devTop] = scanned({"/dev"});
  const auto [devKept, devKeptTop] = scanned({"/dev", "--exclude-kernfs"});
  EXPECT_NE(std::find(devTop.begin(), devTop.end(), "pts"), devTop.end());
  EXPECT_EQ(std::find(devKeptTop.begin(), devKeptTop.end(), "pts"), devKeptTop.end());
}

// -L as du -L counts: what links lead to, each file and folder once; a loop said and counted once.
TEST_F(DiskToolFlags, FollowedLinksAreCountedOnceAndLoopsSaid) {
  // Without -L the links count only as links. With it, again and a-link add nothing, as real is
  // counted once, while out brings in the 50,000 bytes of outside/c, which lies beyond the scanned
  // folder.
  const fs::path tree = dir / "tree";
  fs::create_directories(tree / "real" / "inner");
  file("tree/real/a", std::string(30000, 'a'));
  file("tree/real/inner/b", std::string(70000, 'b'));
  fs::create_directory_symlink("real", tree / "again");
  fs::create_symlink("real/a", tree / "a-link");
  // Relative targets start at the link's own folder: from real/inner, .. is real, which contains
  // the link, so following it makes a loop.
  fs::create_directory_symlink("..", tree / "real" / "inner" / "up");
  fs::create_symlink("nowhere", tree / "dangling");
  fs::create_directories(dir / "outside");
  file("outside/c", std::string(50000, 'c'));
  fs::create_directory_symlink(dir / "outside", tree / "out");
  for (const bool follow : {false, true}) {
    std::vector<std::string> args = {tree.string(), "-o", (dir / "t.json").string()};
    if (follow) args.push_back("-L");
    const Outcome o = run(args);
    EXPECT_EQ(o.status, 0) << o.err;
    simdjson::dom::parser parser;
    simdjson::dom::element doc;
    ASSERT_EQ(parser.load((dir / "t.json").string()).get(doc), simdjson::SUCCESS);
    // The layout's weights: dangling links and other empty leaves are raised to its floor.
    EXPECT_NEAR(double(doc["nodes"].at(0)["weight"]), double(du(std::string(follow ? "-L " : "") + tree.string())), 0.01)
        << (follow ? "followed" : "not followed");
    // The loop is reported exactly when links are followed, and the exit status stays 0 either
    // way.
    EXPECT_EQ(o.err.find("a loop") != std::string::npos, follow) << o.err;
  }
}

} // namespace
} // namespace petalon::test
