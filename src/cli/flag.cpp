/*
 * Implements the kinds of flag value and the lookups over flag lists. The factories hide the
 * concrete classes, which write through a pointer to the caller's variable, so that variable must
 * outlive the flag. Command-line text arrives through SetFlag, which calls the value's Set and
 * adds the flag's name to a failure. Each Set checks the whole text before it stores anything, so
 * rejected input leaves the earlier value in place.
 */
#include "cli/flag.h"

#include <algorithm>

#include "base/duration.h"
#include "cli/quote.h"

namespace cli {
namespace {

// Accepts any text, the empty one included. target_ may point into the object itself, so a
// member-wise copy would still refer to the original's own_; the factories keep each object at a
// fixed address on the heap.
class TextValue : public FlagValue {
 public:
  explicit TextValue(std::string* target) : target_(target ? target : &own_) {}
  // own_ is declared before target_, so it already holds the text when its address is taken.
  explicit TextValue(std::string initial) : own_(std::move(initial)), target_(&own_) {}
  Status Set(std::string_view text) override {
    target_->assign(text);
    return Status::Ok();
  }
  std::string Text() const override { return *target_; }
  std::string TypeName() const override { return "string"; }
  // Narrower than the base rule: a text default of "0" or "false" is real content, so help shows
  // it.
  bool DefaultIsZero(const std::string& defaultText) const override { return defaultText.empty(); }

 private:
  std::string own_;
  std::string* target_;
};

// Matches whole spellings exactly, so "yes" and "tRUE" are both refused.
class BooleanValue : public FlagValue {
 public:
  explicit BooleanValue(bool* target) : target_(target ? target : &own_) {}
  Status Set(std::string_view text) override {
    static constexpr std::string_view kTrue[] = {"1", "t", "T", "TRUE", "true", "True"};
    static constexpr std::string_view kFalse[] = {"0", "f", "F", "FALSE", "false", "False"};
    if (std::find(std::begin(kTrue), std::end(kTrue), text) != std::end(kTrue)) {
      *target_ = true;
    } else if (std::find(std::begin(kFalse), std::end(kFalse), text) != std::end(kFalse)) {
      *target_ = false;
    } else {
      return Status::UsageError("ParseBool: parsing " + Quote(text) + ": invalid syntax");
    }
    return Status::Ok();
  }
  std::string Text() const override { return *target_ ? "true" : "false"; }
  std::string TypeName() const override { return "bool"; }
  bool IsBool() const override { return true; }
  bool DefaultIsZero(const std::string& defaultText) const override {
    return defaultText == "false";
  }

 private:
  // Used only when no target was given; a caller's variable keeps the value it had before the flag
  // was made.
  bool own_ = false;
  bool* target_;
};

// There is no storage of its own here, so the target must not be null.
class NonNegativeValue : public FlagValue {
 public:
  explicit NonNegativeValue(std::uint64_t* target) : target_(target) {}
  Status Set(std::string_view text) override {
    // Signs and blanks are refused along with letters. Empty text needs its own test, because a
    // search in it finds no wrong character.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
      return Status::UsageError("must be a non-negative integer");
    }
    std::uint64_t value = 0;
    for (const char digit : text) {
      const auto d = static_cast<std::uint64_t>(digit - '0');
      // Tests before multiplying, since unsigned arithmetic would wrap silently. The largest value
      // ends in 1615: with 1844674407370955161 read so far, a next digit of 5 still fits, but for
      // 6 the limit drops to 1844674407370955160 and the text is refused.
      if (value > (UINT64_MAX - d) / 10) return Status::UsageError("value out of range");
      value = value * 10 + d;
    }
    *target_ = value;
    return Status::Ok();
  }
  std::string Text() const override { return std::to_string(*target_); }
  std::string TypeName() const override { return "int"; }

 private:
  std::uint64_t* target_;
};

class DurationFlagValue : public FlagValue {
 public:
  explicit DurationFlagValue(std::chrono::seconds* target) : target_(target) {}
  Status Set(std::string_view text) override {
    Result<std::chrono::seconds> parsed = ParseDuration(text);
    if (!parsed.ok()) return parsed.status();
    *target_ = parsed.value();
    return Status::Ok();
  }
  std::string Text() const override { return FormatDuration(*target_); }
  std::string TypeName() const override { return "duration"; }

 private:
  std::chrono::seconds* target_;
};

// Keeps "not given" apart from a zero duration: the optional stays empty until a Set succeeds.
class OptionalDurationValue : public FlagValue {
 public:
  explicit OptionalDurationValue(std::optional<std::chrono::seconds>* target) : target_(target) {}
  Status Set(std::string_view text) override {
    Result<std::chrono::seconds> parsed = ParseDuration(text);
    if (!parsed.ok()) return Status::UsageError(parsed.status().message());
    *target_ = parsed.value();
    return Status::Ok();
  }
  // The first star reaches the optional, which tests as false while unset; the second reads the
  // seconds inside it.
  std::string Text() const override { return *target_ ? FormatDuration(**target_) : ""; }
  std::string TypeName() const override { return "duration"; }
  bool DefaultIsZero(const std::string& defaultText) const override {
    return defaultText.empty() || defaultText == "0";
  }

 private:
  std::optional<std::chrono::seconds>* target_;
};

}  // namespace

// Counts and plain durations use this rule; text, boolean and optional duration values override
// it.
bool FlagValue::DefaultIsZero(const std::string& defaultText) const {
  // The default as the flag was defined, not the value this command line
  // gave it.
  return defaultText.empty() || defaultText == "0" || defaultText == "false" ||
         defaultText == "<nil>";
}

std::unique_ptr<FlagValue> StringValue(std::string* target) {
  return std::make_unique<TextValue>(target);
}

std::unique_ptr<FlagValue> OwnStringValue(std::string initial) {
  return std::make_unique<TextValue>(std::move(initial));
}

std::unique_ptr<FlagValue> CountValue(std::uint64_t* target) {
  return std::make_unique<NonNegativeValue>(target);
}

std::unique_ptr<FlagValue> DurationValue(std::chrono::seconds* target) {
  return std::make_unique<DurationFlagValue>(target);
}

// The pointer's type selects this overload, so making a variable optional changes the flag's
// behaviour without changing the call.
std::unique_ptr<FlagValue> DurationValue(std::optional<std::chrono::seconds>* target) {
  return std::make_unique<OptionalDurationValue>(target);
}

std::unique_ptr<FlagValue> BoolValue(bool* target) {
  return std::make_unique<BooleanValue>(target);
}

void SortByName(std::vector<Flag*>& flags) {
  // The stable sort keeps flags of equal name in their incoming order, which decides the one
  // FindByName returns.
  std::stable_sort(flags.begin(), flags.end(),
                   [](const Flag* a, const Flag* b) { return a->name < b->name; });
}

Flag* FindByName(const std::vector<Flag*>& flags, std::string_view name) {
  for (Flag* flag : flags) {
    if (flag->name == name) return flag;
  }
  return nullptr;
}

Flag* FindByShorthand(const std::vector<Flag*>& flags, char letter) {
  for (Flag* flag : flags) {
    // The size test keeps a flag without a shorthand from matching a zero character, which is what
    // index 0 of an empty string yields.
    if (flag->shorthand.size() == 1 && flag->shorthand[0] == letter) return flag;
  }
  return nullptr;
}

Status SetFlag(Flag& flag, std::string_view text) {
  Status status = flag.value->Set(text);
  if (!status.ok()) {
    // Shows both forms when there are two, such as -n, --count, so the message fits whichever was
    // typed.
    std::string shown =
        flag.shorthand.empty() ? "--" + flag.name : "-" + flag.shorthand + ", --" + flag.name;
    return Status::UsageError("invalid argument " + Quote(text) + " for " + Quote(shown) +
                              " flag: " + status.message());
  }
  // Reached only after a successful Set, so a rejected value does not count as given.
  flag.changed = true;
  return Status::Ok();
}

}  // namespace cli
