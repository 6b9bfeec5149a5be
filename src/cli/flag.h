// Flags: a named option of a command, its one-letter shorthand, its value
// and the texts that help shows for it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "cli/manual.h"

namespace cli {

// Candidates offered for the word being completed, and the directive bits
// that tell the shell what to do with them.
struct Completions {
  std::vector<std::string> candidates;  // "value" or "value\tdescription"
  unsigned directive = 0;
};

// Offers values for a flag, given the part of its value typed so far.
using ValueCompleter = std::function<Completions(const std::string& typed)>;

// The value behind a flag: parses the text given on the command line and
// shows its current text form.
class FlagValue {
 public:
  virtual ~FlagValue() = default;
  // Stores the parsed text; on failure the value keeps its previous state
  // and the Status carries the value's own message.
  virtual Status Set(std::string_view text) = 0;
  virtual std::string Text() const = 0;
  // The type name shown in help ("string", "bool").
  virtual std::string TypeName() const = 0;
  virtual bool IsBool() const { return false; }
  // Whether help leaves out the default (the value's text form when the
  // flag was defined): by default when it is empty, "0", "false" or "<nil>".
  virtual bool DefaultIsZero(const std::string& defaultText) const;
};

// A text value kept in target; its current text is the default.
std::unique_ptr<FlagValue> StringValue(std::string* target);

// A text value that the flag keeps itself, starting at initial.
std::unique_ptr<FlagValue> OwnStringValue(std::string initial);

// A count kept in target: a non-negative whole number in decimal digits,
// shown as type "int".
std::unique_ptr<FlagValue> CountValue(std::uint64_t* target);

// A duration kept in target, written as base/duration.h reads it ("90s",
// "15m", "1h30m"), shown as type "duration".
std::unique_ptr<FlagValue> DurationValue(std::chrono::seconds* target);

// A duration kept in target, unset until given: ParseDuration's grammar
// (base/duration.h), shown as type "duration"; its text form is empty while
// unset, else FormatDuration's.
std::unique_ptr<FlagValue> DurationValue(std::optional<std::chrono::seconds>* target);

// A boolean value that accepts 1, t, T, TRUE, true, True and their
// opposites 0, f, F, FALSE, false, False.
std::unique_ptr<FlagValue> BoolValue(bool* target);

struct Flag {
  std::string name;
  std::string shorthand;  // empty, or one letter
  std::string usage;
  std::unique_ptr<FlagValue> value;
  std::string defaultText;   // the value's text form when the flag was defined
  std::string noOptDefault;  // what a bare "--name" means; "true" for bool flags
  bool persistent = false;   // applies to the command's descendants too
  bool hidden = false;
  std::string deprecated;
  bool changed = false;  // set the first time the command line assigns the flag
  // The values the flag takes, each with its meaning, for the reference
  // pages and for completion, which offers them as the flag's value; help
  // lists none of them.
  Definitions values;
  // Offers values when the flag's value is being completed; empty: none.
  ValueCompleter completeValue;
};

// Sorts flags by name, in byte order.
void SortByName(std::vector<Flag*>& flags);

// The flag of that name, or null.
Flag* FindByName(const std::vector<Flag*>& flags, std::string_view name);

// The flag with that one-letter shorthand, or null.
Flag* FindByShorthand(const std::vector<Flag*>& flags, char letter);

// Sets a flag from command-line text and marks it changed. Fails with the
// invalid-argument message naming the flag and the value's own message.
Status SetFlag(Flag& flag, std::string_view text);

}  // namespace cli
