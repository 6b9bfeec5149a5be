/*
 * Walks the arguments once, left to right, setting flags and collecting the rest. ParseFlags sorts
 * each argument by its leading dashes and hands flags to ParseLong or ParseShortGroup. All three
 * share one Cursor, so an argument taken as a flag's value is not seen again by the main loop.
 */
#include "cli/parse.h"

#include "cli/quote.h"

namespace cli {
namespace {

// Arguments still to be read.
struct Cursor {
  // A reference, so the arguments must outlive the cursor. Take does no bounds check; call HasNext
  // first.
  const Args& args;
  size_t next = 0;
  bool HasNext() const { return next < args.size(); }
  const std::string& Take() { return args[next++]; }
};

Status ParseLong(const std::vector<Flag*>& flags, const std::string& arg, Cursor& cursor) {
  std::string_view name = std::string_view(arg).substr(2);
  if (name.empty() || name[0] == '-' || name[0] == '=') {
    return Status::UsageError("bad flag syntax: " + arg);
  }
  // Splits at the first "=" only: "--set=a=b" gives flag "set" the value "a=b", and "--set=" an
  // empty value.
  auto equals = name.find('=');
  std::string_view flagName = name.substr(0, equals);
  Flag* flag = FindByName(flags, flagName);
  if (!flag) return Status::UsageError("unknown flag: --" + std::string(flagName));

  std::string value;
  if (equals != std::string_view::npos) {
    value = name.substr(equals + 1);
  } else if (!flag->noOptDefault.empty()) {
    // A flag with such a default never takes the following argument, which stays positional; a
    // different value needs "=".
    value = flag->noOptDefault;
  } else if (cursor.HasNext()) {
    // The next argument is taken whatever it looks like, even "--" or another flag.
    value = cursor.Take();
  } else {
    return Status::UsageError("flag needs an argument: " + arg);
  }
  return SetFlag(*flag, value);
}

Status ParseShortGroup(const std::vector<Flag*>& flags, const std::string& arg, Cursor& cursor) {
  const std::string group = arg.substr(1);
  std::string_view rest = group;
  // Each round handles one letter and shortens rest. If a has a default and b has none, "-abfile"
  // sets a to its default, then b to "file".
  while (!rest.empty()) {
    char letter = rest[0];
    Flag* flag = FindByShorthand(flags, letter);
    if (!flag) {
      return Status::UsageError("unknown shorthand flag: " + QuoteLetter(letter) + " in -" + group);
    }
    std::string value;
    std::string_view afterLetter = rest.substr(1);
    // Tested before the default, so "-a=x" gives x even to a flag that could stand alone.
    if (!afterLetter.empty() && afterLetter[0] == '=') {
      value = afterLetter.substr(1);
      rest = {};
    } else if (!flag->noOptDefault.empty()) {
      value = flag->noOptDefault;
      rest = afterLetter;
    } else if (!afterLetter.empty()) {
      value = afterLetter;
      rest = {};
    } else if (cursor.HasNext()) {
      value = cursor.Take();
      rest = {};
    } else {
      return Status::UsageError("flag needs an argument: " + QuoteLetter(letter) + " in -" + group);
    }
    Status status = SetFlag(*flag, value);
    if (!status.ok()) return status;
  }
  return Status::Ok();
}

}  // namespace

Result<Args> ParseFlags(const std::vector<Flag*>& flags, const Args& args) {
  Args positional;
  Cursor cursor{args};
  while (cursor.HasNext()) {
    const std::string& arg = cursor.Take();
    // An empty argument and a lone "-" are positional.
    if (arg.size() < 2 || arg[0] != '-') {
      positional.push_back(arg);
      continue;
    }
    Status status = Status::Ok();
    if (arg == "--") {
      while (cursor.HasNext()) positional.push_back(cursor.Take());
      break;
    } else if (arg[1] == '-') {
      status = ParseLong(flags, arg, cursor);
    } else if (arg.compare(1, 5, "test.") == 0) {
      // Dropped altogether, not passed on as positional.
      continue;  // left to test harnesses
    } else {
      status = ParseShortGroup(flags, arg, cursor);
    }
    if (!status.ok()) return status;
  }
  return positional;
}

}  // namespace cli
