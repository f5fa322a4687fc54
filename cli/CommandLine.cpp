#include "cli/CommandLine.h"

#include <algorithm>

namespace petalon {

struct CommandLine::Option {
  std::vector<std::string> names; // "-o", "--output"
  std::string valueName;          // empty for a flag
  std::string help, group;
  bool* flagTarget = nullptr;
  std::string* valueTarget = nullptr;
  std::vector<std::string>* valuesTarget = nullptr;
  unsigned count = 0;

  const std::string& longest() const { return names.back(); }
};

CommandLine::CommandLine() {
  flag("-h,--help", helpFlag, "Print this help message and exit");
  flag("--version", versionFlag, "Print the version and exit");
}

CommandLine::~CommandLine() = default;

CommandLine::Option& CommandLine::add(std::string_view names, std::string_view valueName, std::string_view help) {
  auto option = std::make_unique<Option>();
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
  if (option.valueTarget && option.count > 0) return std::string(shown) + " is given more than once";
  ++option.count;
  if (option.valueTarget) *option.valueTarget = std::move(value);
  else option.valuesTarget->push_back(std::move(value));
  return {};
}

std::string CommandLine::parse(int argc, const char* const* argv) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      if (arg.empty()) return "argument " + std::to_string(i) + " is empty: neither " + positionalName + " nor an option (a variable that is not set?)";
      if (!positionalTarget || positionalSeen) return "unexpected argument '" + std::string(arg) + "'";
      *positionalTarget = arg;
      positionalSeen = true;
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg[1] == '-') {
      const std::size_t equals = arg.find('=');
      const std::string_view name = arg.substr(0, equals);
      Option* option = find(name);
      if (!option) return "unknown option " + std::string(name);
      if (!option->valueName.empty()) {
        std::string given;
        if (equals != std::string_view::npos) given = arg.substr(equals + 1);
        else if (i + 1 < argc) given = argv[++i];
        else return std::string(name) + " needs a value: " + option->valueName;
        if (std::string wrong = take(*option, name, std::move(given)); !wrong.empty()) return wrong;
        continue;
      }
      if (equals != std::string_view::npos) return std::string(name) + " takes no value";
      ++option->count;
      *option->flagTarget = true;
    } else {
      // -xh, -oFILE, -o FILE.
      for (std::size_t k = 1; k < arg.size(); ++k) {
        const std::string name{'-', arg[k]};
        Option* option = find(name);
        if (!option) return "unknown option " + name;
        if (option->valueName.empty()) {
          ++option->count;
          *option->flagTarget = true;
          if (helpFlag || versionFlag) return {};
          continue;
        }
        std::string given;
        if (k + 1 < arg.size()) given = arg.substr(k + 1);
        else if (i + 1 < argc) given = argv[++i];
        else return name + " needs a value: " + option->valueName;
        if (std::string wrong = take(*option, name, std::move(given)); !wrong.empty()) return wrong;
        break;
      }
    }
    if (helpFlag || versionFlag) return {};
  }
  if (positionalTarget && !positionalSeen) return positionalName + " is required";
  return {};
}

std::string CommandLine::helpText(std::string_view description, std::string_view footer) const {
  constexpr std::size_t COLUMN = 30;
  const auto line = [&](std::string& out, std::string left, const std::string& help, std::size_t indent) {
    left.insert(0, indent, ' ');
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
