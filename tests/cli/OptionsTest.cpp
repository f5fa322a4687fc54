// The command line as the options see it: every value exactly as written (brackets, commas,
// leading dashes), and bad usage refused with the option's name, whatever the arguments.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "cli/Options.h"

namespace fs = std::filesystem;
using namespace petalon;

namespace {

// Hands command lines to parseCommandLine inside the test process and checks the ParseResult that
// comes back; the command itself is not run. The fixture fills a temporary folder with small
// inputs and steps into it, so cases can name files by short relative paths. Both tests walk a
// table: one holds accepted lines with the fields they must fill, the other refused lines with a
// piece of the expected message. A refused line leaves options empty, so the checks look at it
// before reading through it.
class OptionsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side apart. Tests within one process
    // reuse the name, as TearDown removes the folder before the next SetUp.
    dir = fs::temp_directory_path() / ("petalon-options-" + std::to_string(::getpid()));
    fs::create_directories(dir / "tree");
    std::ofstream(dir / "t.json") << R"({"name":"r","children":[{"name":"a","size":1}]})";
    std::ofstream(dir / "t.csv") << "path,size\nr/a,1\n";
    // The brackets are part of the file's name. The --exclude-from case expects its two lines as
    // two patterns, a and [b,c], the second not split at its comma.
    std::ofstream(dir / "[x]") << "a\n[b,c]\n";
    previous = fs::current_path();
    fs::current_path(dir);
  }
  void TearDown() override {
    // Step out before deleting: otherwise the process is left in a folder that no longer exists,
    // and the next SetUp cannot ask for its current folder.
    fs::current_path(previous);
    fs::remove_all(dir);
  }

  // Puts the program's name in front, as main would get it. That sets the counting in messages:
  // for {"t.json", ""} the empty string is argv[2] and is reported as argument 2.
  static ParseResult parse(std::vector<std::string> args) {
    args.insert(args.begin(), "petalon");
    std::vector<const char*> argv;
    // The pointers look into the strings of args, so the insertion has to come first: it moves the
    // strings and would leave earlier pointers dangling.
    for (const std::string& a : args) argv.push_back(a.c_str());
    return parseCommandLine(static_cast<int>(argv.size()), argv.data());
  }

  fs::path dir, previous;
};

using Strings = std::vector<std::string>;

// An option that needs a value takes the next argument even if it looks like an option: in --title
// -o -o x.svg the first -o is the title, the second the option. Likewise -- ends the options only
// where no value is due. In this table --path alone is split, at commas: [a,b] then c gives [a and
// b] and c.
TEST_F(OptionsTest, EveryValueIsTakenAsWritten) {
  struct Case {
    Strings args;
    // Returns the fields a case is about as strings in a fixed order, so one loop compares single
    // values, lists and the oneFileSystem flag alike.
    std::function<Strings(const CommandLineOptions&)> got;
    Strings expected;
  } cases[] = {
      {{"t.json", "--title", "[a,b]"}, [](const CommandLineOptions& o) { return Strings{o.picture.title}; }, {"[a,b]"}},
      {{"t.json", "--title=[]", "-o", "x.svg"}, [](const CommandLineOptions& o) { return Strings{o.picture.title, o.output}; }, {"[]", "x.svg"}},
      {{"t.json", "--title", "-o", "-o", "x.svg"}, [](const CommandLineOptions& o) { return Strings{o.picture.title, o.output}; }, {"-o", "x.svg"}},
      {{"t.json", "--weight", "[w]"}, [](const CommandLineOptions& o) { return Strings{o.read.weightKey}; }, {"[w]"}},
      {{"t.json", "--color-by", "[c,d]"}, [](const CommandLineOptions& o) { return Strings{o.colorBy, o.read.keptField}; }, {"[c,d]", "[c,d]"}},
      {{"t.json", "--root-name", "[r, s]"}, [](const CommandLineOptions& o) { return Strings{o.read.rootName}; }, {"[r, s]"}},
      {{"t.csv", "--path-column", "[p]"}, [](const CommandLineOptions& o) { return Strings{o.read.pathColumn}; }, {"[p]"}},
      {{"t.csv", "--path", "[a,b]", "--path", "c"}, [](const CommandLineOptions& o) { return o.read.pathColumns; }, {"[a", "b]", "c"}},
      {{"t.csv", "--path-separator", ","}, [](const CommandLineOptions& o) { return Strings{std::string(1, o.read.pathSeparator)}; }, {","}},
      {{"t.json", "-o", "[o].svg"}, [](const CommandLineOptions& o) { return Strings{o.output}; }, {"[o].svg"}},
      {{"t.json", "-o[o,p].svg"}, [](const CommandLineOptions& o) { return Strings{o.output}; }, {"[o,p].svg"}},
      {{"tree", "--exclude", "[ab]", "--exclude", "[]", "--exclude=[a,b]", "--exclude", "-x"},
       [](const CommandLineOptions& o) { return o.directory.exclude.all(); }, {"[ab]", "[]", "[a,b]", "-x"}},
      {{"tree", "--exclude-from", "[x]"}, [](const CommandLineOptions& o) { return o.directory.exclude.all(); }, {"a", "[b,c]"}},
      {{"tree", "-xo", "[d].json"}, [](const CommandLineOptions& o) { return Strings{o.output, o.directory.oneFileSystem ? "-x" : ""}; },
       {"[d].json", "-x"}},
      {{"-o", "x.svg", "--", "t.json"}, [](const CommandLineOptions& o) { return Strings{o.input}; }, {"t.json"}},
      {{"t.json", "--title", "--", "-o", "x.svg"}, [](const CommandLineOptions& o) { return Strings{o.picture.title, o.output}; }, {"--", "x.svg"}},
      {{"--", "-"}, [](const CommandLineOptions& o) { return Strings{o.input}; }, {"-"}},
      {{"t.json", "--out", "x.svg", "--tit=t"}, [](const CommandLineOptions& o) { return Strings{o.output, o.picture.title}; }, {"x.svg", "t"}},
  };
  for (const Case& c : cases) {
    const ParseResult r = parse(c.args);
    // An ASSERT, because the next line dereferences options. The label is args[1], so a case here
    // needs at least two arguments.
    ASSERT_TRUE(r.options) << c.args[1] << ": " << r.message;
    EXPECT_EQ(c.got(*r.options), c.expected) << c.args[1];
  }
}

// Each case ends at once in a usage error (status 2) that names what is wrong.
TEST_F(OptionsTest, BadUsageNamesTheOptionWhateverTheArguments) {
  // The two huge byte counts do not fit 64 bits: twenty nines exceed 2^64, and 17179869184 is
  // 2^34, which times 2^30 for G is exactly 2^64, one past the largest value.
  struct Case {
    Strings args;
    // A piece of the message, so the wording around it can change without touching the table.
    std::string part;
  } cases[] = {
      {{"t.json", ""}, "argument 2 is empty"},
      {{"", "t.json"}, "argument 1 is empty"},
      {{"t.json", "--no-labels", "", "-o", "x.svg"}, "argument 3 is empty"},
      {{"t.json", "-o", ""}, "-o: an empty file name"},
      {{"t.json", "--exclude", ""}, "--exclude: an empty pattern"},
      {{"t.json", "--title"}, "--title needs a value"},
      {{"t.json", "-o"}, "-o needs a value"},
      {{"t.json", "--bogus"}, "unknown option --bogus"},
      {{"t.json", "--colour-by=depth"}, "unknown option --colour-by; did you mean --color-by?"},
      {{"t.json", "--excl", "x"}, "unknown option --excl (the start of --exclude, --exclude-from, --exclude-caches and --exclude-kernfs: write one in full)"},
      {{"t.json", "-size", "900"}, "unknown option -s (in -size; did you mean --size?)"},
      {{"t.json", "-x+"}, "unknown option -+"},
      {{"t.json", "-o", "x.svg", "--", "t.csv"}, "unexpected argument 't.csv'"},
      {{"t.json", "--", ""}, "argument 3 is empty"},
      {{"t.json", "-q"}, "unknown option -q"},
      {{"t.json", "--no-labels=yes"}, "--no-labels takes no value"},
      {{"t.json", "--size", "900", "--size", "1000"}, "--size is given more than once"},
      {{"t.json", "t.csv"}, "unexpected argument 't.csv'"},
      {{"t.json", "--size", "nan"}, "--size: expected a decimal number"},
      {{"t.json", "--size", "1e400"}, "--size: expected a number from 16 to 100,000"},
      {{"t.json", "--dpi", "0x10"}, "--dpi: expected a decimal number"},
      {{"t.json", "--min-font", ""}, "--min-font: expected a decimal number"},
      {{"t.json", "--min-angle", ""}, "--min-angle: expected a decimal number"},
      {{"t.json", "--max-input-bytes", "-1"}, "--max-input-bytes: expected a byte count"},
      {{"t.json", "--max-input-bytes", "1.5G"}, "--max-input-bytes: expected a byte count"},
      {{"t.json", "--max-input-bytes", "99999999999999999999"}, "--max-input-bytes: the byte count"},
      {{"t.json", "--max-input-bytes", "17179869184G"}, "--max-input-bytes: the byte count"},
      {{"t.json", "--threads", "-1"}, "--threads: expected a whole number"},
      {{"t.json", "--threads", "4097"}, "--threads: expected a whole number from 1 to 4096"},
      {{"t.json", "--max-depth", "1.5"}, "--max-depth: expected a whole number"},
      {{"t.csv", "--path-separator", ""}, "--path-separator: expected one character"},
      {{"t.csv", "--path", "a,,b"}, "--path: an empty column name"},
      {{"t.json", "--count", "--weight", "w"}, "--count: --weight names a weight"},
      {{"t.json", "--input-format", "[json]"}, "--input-format: expected json"},
      {{"t.json", "--root-name", ""}, "--root-name: an empty name"},
  };
  for (const Case& c : cases) {
    const ParseResult r = parse(c.args);
    EXPECT_FALSE(r.options) << c.part;
    EXPECT_EQ(r.exitStatus, ExitStatus::BadUsage) << c.part;
    EXPECT_NE(r.message.find(c.part), std::string::npos) << r.message;
  }
  // A whole number with a unit is accepted, unlike 1.5G above: 64MiB is 64 * 2^20 = 67,108,864
  // bytes.
  const ParseResult bytes = parse({"t.json", "--max-input-bytes", "64MiB"});
  ASSERT_TRUE(bytes.options) << bytes.message;
  EXPECT_EQ(bytes.options->maxInputBytes, 64u << 20);
}

} // namespace
