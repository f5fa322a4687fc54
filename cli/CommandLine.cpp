/*
 * Keeps the options a command declares, reads its arguments with getopt_long and writes what it
 * finds straight into variables the caller owns. Options and the positional are declared first,
 * since parse() builds its getopt table from them, and the targets must live until parse()
 * returns. Errors travel back as text, with an empty string for success. Counts and the record of
 * a seen positional are never reset, so one object serves one reading. The same declarations also
 * produce the help text.
 */
#include "cli/CommandLine.h"

#include <getopt.h>

#include <algorithm>
#include <cstdint>

namespace petalon {

// One declared option. Exactly one of the three targets is set, by flag(), value() or values().
// The parser tells a flag by its empty valueName, so value() and values() need a name that is not
// empty.
struct CommandLine::Option {
  std::vector<std::string> names; // "-o", "--output"
  std::string valueName;          // empty for a flag
  std::string help, group;
  bool* flagTarget = nullptr;
  std::string* valueTarget = nullptr;
  std::vector<std::string>* valuesTarget = nullptr;
  unsigned count = 0;

  // Relies on the long name being declared last, as in "-o,--output".
  const std::string& longest() const { return names.back(); }
};

CommandLine::CommandLine() {
  flag("-h,--help", helpFlag, "Print this help message and exit");
  flag("--version", versionFlag, "Print the version and exit");
}

// Defined here because destroying the options needs Option complete, and the header only declares
// it.
CommandLine::~CommandLine() = default;

// The returned reference stays good while more options are added: the vector may move its
// pointers, but each Option keeps its place on the heap.
CommandLine::Option& CommandLine::add(std::string_view names, std::string_view valueName, std::string_view help) {
  auto option = std::make_unique<Option>();
  // "-o,--output" is 11 characters: the first comma at 2 gives "-o" and start 3, then no comma is
  // found, the end is clamped to 11 and "--output" follows. Without the clamp, npos + 1 would wrap
  // to 0 and the loop would not end.
  for (std::size_t start = 0; start <= names.size();) {
    const std::size_t comma = std::min(names.find(',', start), names.size());
    option->names.emplace_back(names.substr(start, comma - start));
    start = comma + 1;
  }
  option->valueName = valueName;
  option->help = help;
  option->group = currentGroup;
  options.push_back(std::move(option));
  return *options.back();
}

void CommandLine::flag(std::string_view names, bool& target, std::string_view help) { add(names, "", help).flagTarget = &target; }

void CommandLine::value(std::string_view names, std::string& target, std::string_view valueName, std::string_view help) {
  add(names, valueName, help).valueTarget = &target;
}

void CommandLine::values(std::string_view names, std::vector<std::string>& target, std::string_view valueName,
                         std::string_view help) {
  add(names, valueName, help).valuesTarget = &target;
}

void CommandLine::group(std::string_view title) { currentGroup = title; }

void CommandLine::positional(std::string_view name, std::string& target, std::string_view help) {
  positionalName = name;
  positionalHelp = help;
  positionalTarget = &target;
}

// Matches a whole name with its dashes: "--output" is found, "output" or "--out" is not.
CommandLine::Option* CommandLine::find(std::string_view name) {
  for (const auto& option : options)
    if (std::find(option->names.begin(), option->names.end(), name) != option->names.end()) return option.get();
  return nullptr;
}

const CommandLine::Option* CommandLine::find(std::string_view name) const { return const_cast<CommandLine*>(this)->find(name); }

unsigned CommandLine::count(std::string_view name) const {
  const Option* option = find(name);
  return option ? option->count : 0;
}

// Stores the value of an option that takes one; returns what is wrong, or empty.
std::string CommandLine::take(Option& option, std::string_view shown, std::string value) {
  // Tested before anything is stored, so a repeated option leaves the first value in its target.
  // Options declared with values() pass.
  if (option.valueTarget && option.count > 0) return std::string(shown) + " is given more than once";
  ++option.count;
  if (option.valueTarget) *option.valueTarget = std::move(value);
  else option.valuesTarget->push_back(std::move(value));
  return {};
}

namespace {

// Edits (insertions, deletions, changes) that turn a into b.
std::size_t editDistance(std::string_view a, std::string_view b) {
  // One row of the edit table is enough: before row[j] is overwritten it holds the value from
  // above, and diagonal carries the one above and to the left. "--siz" to "--size" gives 1.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string_view nameOf(std::string_view argument) { return argument.substr(0, argument.find('=')); }

} // namespace

// An unknown long option: the options it could start, or the one nearest to it.
std::string CommandLine::unknown(std::string_view written) const {
  std::vector<std::string> starting;
  std::string nearest;
  std::size_t best = SIZE_MAX;
  for (const auto& option : options)
    for (const std::string& name : option->names) {
      // Short names are left out: being so brief, they would lie within a few edits of many words.
      if (name.size() < 3) continue;
      if (name.compare(0, written.size(), written) == 0) starting.push_back(name);
      // The strict comparison keeps the option declared first when two are equally near.
      if (const std::size_t d = editDistance(written, name); d < best) best = d, nearest = name;
    }
  std::string message = "unknown option " + std::string(written);
  if (starting.size() > 1) {
    message += " (the start of ";
    for (std::size_t k = 0; k < starting.size(); ++k) message += (k == 0 ? "" : k + 1 == starting.size() ? " and " : ", ") + starting[k];
    return message + ": write one in full)";
  }
  // Two edits are allowed, or a quarter of the length for longer words: "--ouptut" is two changes
  // from "--output" and gets the hint.
  if (best <= std::max<std::size_t>(2, written.size() / 4)) message += "; did you mean " + nearest + "?";
  return message;
}

std::string CommandLine::parse(int argc, const char* const* argv) {
  // getopt_long's table: long names give 256 + the option's place, short ones their letter.
  // "+": options end at the first argument that is not one (this reads the positional and goes
  // on, so it may stand anywhere, and argv is never reordered); ":": a missing value says so.
  std::vector<::option> table;
  std::string shorts = "+:";
  std::vector<Option*> ofShort(256, nullptr);
  for (std::size_t k = 0; k < options.size(); ++k) {
    Option& o = *options[k];
    for (const std::string& name : o.names)
      if (name.size() == 2) {
        shorts += name[1];
        if (!o.valueName.empty()) shorts += ':';
        // The cast keeps a character above 127 from becoming a negative index.
        ofShort[static_cast<unsigned char>(name[1])] = &o;
      } else {
        // The table points into the option's own strings, so names must not change while parsing.
        // Starting at 256 keeps these codes apart from the letters.
        table.push_back({name.c_str() + 2, o.valueName.empty() ? no_argument : required_argument, nullptr, static_cast<int>(256 + k)});
      }
  }
  table.push_back({nullptr, 0, nullptr, 0});
  const auto optionOf = [&](int code) -> Option* {
    if (code >= 256 && static_cast<std::size_t>(code - 256) < options.size()) return options[static_cast<std::size_t>(code - 256)].get();
    return code > 0 && code < 256 ? ofShort[static_cast<std::size_t>(code)] : nullptr;
  };
  // getopt_long takes char* const*; it reads the strings and may only reorder the pointers.
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) args.push_back(const_cast<char*>(argv[i]));
  args.push_back(nullptr);

  const auto positional = [&](int i) -> std::string {
    const std::string_view arg = argv[i];
    if (arg.empty()) return "argument " + std::to_string(i) + " is empty: neither " + positionalName + " nor an option (a variable that is not set?)";
    if (!positionalTarget || positionalSeen) return "unexpected argument '" + std::string(arg) + "'";
    *positionalTarget = arg;
    positionalSeen = true;
    return {};
  };
  // Its place lives in globals: optind 0 begins a new reading, opterr 0 leaves the messages to us.
  ::opterr = 0;
  ::optind = 0;
  while (true) {
    const int at = std::max(::optind, 1); // the argument getopt_long reads next, unless inside "-xo"
    const int code = ::getopt_long(argc, args.data(), shorts.c_str(), table.data(), nullptr);
    if (code == -1) {
      // -1 has three causes. For "--", getopt_long steps over it, so optind is one past at; at a
      // plain argument or the end it stays put. After "--", whatever remains is positional, even
      // with a leading dash.
      if (::optind == at + 1 && at < argc && std::string_view(argv[at]) == "--") {
        for (int i = ::optind; i < argc; ++i)
          if (std::string wrong = positional(i); !wrong.empty()) return wrong;
        break;
      }
      if (::optind >= argc) break;
      if (std::string wrong = positional(::optind); !wrong.empty()) return wrong;
      // getopt_long does not pass a plain argument in this mode, so without this step the loop
      // would meet it again.
      ++::optind;
      continue;
    }
    const bool isLong = std::string_view(argv[at]).substr(0, 2) == "--";
    if (code == '?') {
      // A known flag written with a value, as in "--version=2", leaves its table code in optopt;
      // an unknown or ambiguous name does not.
      if (isLong) return ::optopt >= 256 ? std::string(nameOf(argv[at])) + " takes no value" : unknown(nameOf(argv[at]));
      std::string message = "unknown option -" + std::string(1, static_cast<char>(::optopt));
      // Catches a long name written with one dash: "-title" fails at its first unknown letter, and
      // "--title" is suggested if declared.
      if (const std::string dashed = "-" + std::string(nameOf(argv[at])); dashed.size() > 3 && find(dashed))
        message += " (in " + std::string(argv[at]) + "; did you mean " + dashed + "?)";
      return message;
    }
    // With a missing value the code is only ':', and optopt tells which option it was.
    Option* option = optionOf(code == ':' ? ::optopt : code);
    if (!option) return "unknown option -" + std::string(1, static_cast<char>(code));
    const std::string shown = isLong ? option->longest() : "-" + std::string(1, static_cast<char>(code == ':' ? ::optopt : code));
    if (code == ':') return shown + " needs a value: " + option->valueName;
    if (option->valueName.empty()) {
      ++option->count;
      *option->flagTarget = true;
      // Returning here skips the check for a required positional, so "--help" works alone.
      if (helpFlag || versionFlag) return {};
      continue;
    }
    if (std::string wrong = take(*option, shown, ::optarg); !wrong.empty()) return wrong;
  }
  if (positionalTarget && !positionalSeen) return positionalName + " is required";
  return {};
}

std::string CommandLine::helpText(std::string_view description, std::string_view footer) const {
  constexpr std::size_t COLUMN = 30;
  const auto line = [&](std::string& out, std::string left, const std::string& help, std::size_t indent) {
    left.insert(0, indent, ' ');
    // Help starts at column 30 with at least two spaces before it: an indented left part of 28
    // characters still fits, one of 29 gets its own line.
    if (left.size() + 2 > COLUMN) {
      out += left + '\n';
      left.assign(COLUMN, ' ');
    } else {
      left.resize(COLUMN, ' ');
    }
    out += left + help + '\n';
  };
  std::string out(description);
  out += "\nUsage: petalon [OPTIONS] " + positionalName + "\n\n";
  if (positionalTarget) {
    out += "Positionals:\n";
    line(out, positionalName, positionalHelp, 2);
    out += '\n';
  }
  // The empty title comes first so that ungrouped options lead. Other groups follow in order of
  // first use, and a title used twice is listed once.
  std::vector<std::string> groups{""};
  for (const auto& option : options)
    if (std::find(groups.begin(), groups.end(), option->group) == groups.end()) groups.push_back(option->group);
  for (const std::string& group : groups) {
    out += group.empty() ? "Options:\n" : "\n" + group + ":\n";
    for (const auto& option : options) {
      if (option->group != group) continue;
      std::string left;
      for (const std::string& name : option->names) left += (left.empty() ? "" : ",") + name;
      if (!option->valueName.empty()) left += " " + option->valueName;
      if (option->valuesTarget) left += " ...";
      line(out, left, option->help, 2);
    }
  }
  out += '\n';
  out += footer;
  out += '\n';
  return out;
}

} // namespace petalon
