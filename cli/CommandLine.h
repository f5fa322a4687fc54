#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace petalon {

// The arguments of a command as getopt_long reads them in its "+" mode: "--name VALUE",
// "--name=VALUE" or a unique start of the name, "-n VALUE" or "-nVALUE", short flags together
// ("-xh"), "--" before arguments that are not options. The one positional argument may stand
// anywhere among the options. An option that takes a value takes the next argument whatever it
// holds, and every value is kept exactly as written: brackets, commas, leading dashes and empty
// text are the caller's to judge, never split or dropped.
class CommandLine {
public:
  CommandLine();
  ~CommandLine();
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  // names: "-o,--output" or "--title". help is one line of the --help text.
  void flag(std::string_view names, bool& target, std::string_view help);
  // An option with one value, given at most once.
  void value(std::string_view names, std::string& target, std::string_view valueName, std::string_view help);
  // An option that may be given again; each value is added.
  void values(std::string_view names, std::vector<std::string>& target, std::string_view valueName, std::string_view help);
  // The options declared after this are listed under the title in the help.
  void group(std::string_view title);
  // The one positional argument; an empty one is refused.
  void positional(std::string_view name, std::string& target, std::string_view help);

  // Reads argv[1] on. Returns what is wrong ("--size needs a value"), or empty. Parsing stops at
  // -h, --help or --version, which helpRequested() and versionRequested() then tell.
  std::string parse(int argc, const char* const* argv);
  bool helpRequested() const { return helpFlag; }
  bool versionRequested() const { return versionFlag; }
  // How many times the option (by any of its names) was given.
  unsigned count(std::string_view name) const;

  // Usage line, positional argument and options in their groups, for --help.
  std::string helpText(std::string_view description, std::string_view footer) const;

private:
  struct Option;
  Option& add(std::string_view names, std::string_view valueName, std::string_view help);
  Option* find(std::string_view name);
  const Option* find(std::string_view name) const;
  std::string take(Option& option, std::string_view shown, std::string value);
  std::string unknown(std::string_view written) const;

  std::vector<std::unique_ptr<Option>> options;
  std::string currentGroup;
  std::string positionalName, positionalHelp;
  std::string* positionalTarget = nullptr;
  bool positionalSeen = false;
  bool helpFlag = false, versionFlag = false;
};

} // namespace petalon
