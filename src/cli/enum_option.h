// EnumOption: a flag value that accepts any name of an enumeration's values,
// without regard to case, and shows the first name of the current value.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "cli/flag.h"

namespace cli {

// Names of each value of an enumeration, indexed by the value.
using EnumNames = std::vector<std::vector<std::string>>;

// Lower-cases text by the simple Unicode mapping of each code point.
std::string LowerCase(std::string_view text);

// "must be " and every value's names, each in single quotes joined by "/",
// those entries sorted by bytes and joined by ", ".
std::string EnumChoicesMessage(const EnumNames& names);

// The value whose names include text (compared lower-cased), or -1.
int FindEnumValue(const EnumNames& names, std::string_view text);

template <class Enum>
class EnumOption : public FlagValue {
 public:
  EnumOption(Enum* target, std::string typeWord, const EnumNames& names)
      : target_(target), typeWord_(std::move(typeWord)), names_(names) {
    for (auto& value : names_) {
      for (auto& name : value) name = LowerCase(name);
    }
  }

  Status Set(std::string_view text) override {
    int found = FindEnumValue(names_, text);
    if (found < 0) return Status::Error(EnumChoicesMessage(names_));
    *target_ = static_cast<Enum>(found);
    return Status::Ok();
  }

  std::string Text() const override {
    auto index = static_cast<size_t>(*target_);
    if (index >= names_.size() || names_[index].empty()) return "<unknown>";
    return names_[index].front();
  }

  std::string TypeName() const override { return typeWord_; }

 private:
  Enum* target_;
  std::string typeWord_;
  EnumNames names_;
};

}  // namespace cli
