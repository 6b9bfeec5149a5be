#include "cmd/listing_flags.h"

#include <algorithm>
#include <memory>

#include "cli/builtin_commands.h"
#include "cmd/device_completion.h"

namespace cmd {
namespace {

constexpr std::size_t kUsageWidth = 64;  // help lines stay within 100 columns

// A column list: names separated by commas, each a field name or a dotted
// path into nested documents. A list that starts with "+" adds to the
// columns chosen so far (the defaults, unless --columns came before);
// any other replaces them.
class ColumnListValue : public cli::FlagValue {
 public:
  explicit ColumnListValue(std::vector<std::string>* target) : target_(target) {}

  Status Set(std::string_view text) override {
    const bool adding = text.starts_with('+');
    std::vector<std::string> names;
    std::size_t start = adding ? 1 : 0;
    while (true) {
      const std::size_t comma = std::min(text.find(',', start), text.size());
      std::string name(text.substr(start, comma - start));
      if (name.empty()) {
        return Status::UsageError("empty field name at character " + std::to_string(start + 1));
      }
      if (Status s = CheckColumn(name); !s.ok()) return s;
      names.push_back(std::move(name));
      if (comma == text.size()) break;
      start = comma + 1;
    }
    if (!adding) target_->clear();
    target_->insert(target_->end(), names.begin(), names.end());
    given_ = true;
    return Status::Ok();
  }
  // Empty until given, so that help shows no default: its text names them.
  std::string Text() const override {
    if (!given_) return "";
    std::string joined;
    for (const std::string& name : *target_) joined += (joined.empty() ? "" : ",") + name;
    return joined;
  }
  std::string TypeName() const override { return "strings"; }
  // Help's default is the text when the flag was defined, whatever the
  // command line set since.
  bool DefaultIsZero(const std::string& defaultText) const override { return defaultText.empty(); }

 private:
  // The device is asked for the columns by name: it refuses names that
  // start with "$" and paths with an empty step.
  static Status CheckColumn(const std::string& name) {
    if (name.front() == '$') {
      return Status::UsageError("\"" + name + "\": a field name cannot start with $");
    }
    if (name.front() == '.' || name.back() == '.' || name.find("..") != std::string::npos) {
      return Status::UsageError("\"" + name + "\": a dotted path has an empty step");
    }
    return Status::Ok();
  }

  std::vector<std::string>* target_;
  bool given_ = false;
};

// A site's name, as the controller shows it or its short name; which site
// it names is for the device to say.
class SiteNameValue : public cli::FlagValue {
 public:
  explicit SiteNameValue(std::string* target) : target_(target) {}

  Status Set(std::string_view text) override {
    if (text.empty()) {
      return Status::UsageError(
          "empty site name: give the name the controller shows, or its short name");
    }
    target_->assign(text);
    return Status::Ok();
  }
  std::string Text() const override { return *target_; }
  std::string TypeName() const override { return "string"; }

 private:
  std::string* target_;
};

std::string Joined(const std::vector<std::string>& names, std::string_view separator) {
  std::string text;
  for (const std::string& name : names) {
    if (!text.empty()) text += separator;
    text += name;
  }
  return text;
}

// The help text of --columns: what it takes, then the known fields beyond
// the defaults, wrapped.
std::string ColumnsUsage(std::span<const RecordField> fields) {
  std::string usage =
      "Columns to show, comma-separated: field names or dotted paths.\n"
      "A list starting with + adds to " +
      Joined(ListingColumns(), ",") + ".\n";
  std::string line = "Common fields:";
  const auto& defaults = ListingColumns();
  std::vector<std::string_view> others;
  for (const RecordField& field : fields) {
    if (std::find(defaults.begin(), defaults.end(), field.name) == defaults.end()) {
      others.push_back(field.name);
    }
  }
  for (std::size_t i = 0; i < others.size(); ++i) {
    const std::string word = std::string(others[i]) + (i + 1 < others.size() ? "," : "");
    if (line.size() + 1 + word.size() > kUsageWidth) {
      usage += line + "\n";
      line = word;
    } else {
      line += " " + word;
    }
  }
  return usage + line;
}

// Completes the last name of a column list: the known fields not yet in
// it, each after what was typed up to the last comma (or the "+"). No space
// follows, since another name may.
cli::Completions CompleteColumns(std::span<const RecordField> fields, const std::string& typed) {
  std::size_t lastStart = typed.rfind(',');
  lastStart = lastStart == std::string::npos ? (typed.starts_with('+') ? 1 : 0) : lastStart + 1;
  const std::string before = typed.substr(0, lastStart);
  const std::string last = typed.substr(lastStart);
  std::vector<std::string> listed;
  for (std::size_t start = before.starts_with('+') ? 1 : 0; start < before.size();) {
    const std::size_t comma = before.find(',', start);
    listed.push_back(before.substr(start, comma - start));
    start = comma + 1;
  }
  cli::Completions completions{{}, cli::kDirectiveNoSpace | cli::kDirectiveNoFileComp};
  for (const RecordField& field : fields) {
    if (!field.name.starts_with(last)) continue;
    if (std::find(listed.begin(), listed.end(), field.name) != listed.end()) continue;
    completions.candidates.push_back(before + std::string(field.name) + "\t" +
                                     std::string(field.meaning));
  }
  return completions;
}

cli::Completions CompleteSeenWithin(const std::string& typed) {
  static constexpr std::pair<const char*, const char*> kChoices[] = {
      {"15m", "the last 15 minutes"},
      {"1h", "the last hour"},
      {"1d", "the last day"},
      {"7d", "the last week"},
  };
  cli::Completions completions{{}, cli::kDirectiveNoFileComp};
  for (const auto& [value, meaning] : kChoices) {
    if (std::string_view(value).starts_with(typed)) {
      completions.candidates.push_back(std::string(value) + "\t" + meaning);
    }
  }
  return completions;
}

// What --raw keeps as stored: times and durations, and states where the
// records have them.
std::string RawUsage(std::span<const RecordField> fields) {
  const bool states = std::any_of(fields.begin(), fields.end(), [](const RecordField& field) {
    return field.kind == FieldKind::State;
  });
  return states ? "Show times, durations and states as the stored numbers"
                : "Show times and durations as the stored numbers";
}

}  // namespace

const std::vector<std::string>& ListingColumns() {
  static const std::vector<std::string> kColumns = {"fixed_ip", "name", "hostname", "mac"};
  return kColumns;
}

void AddListingFlags(cli::Command& command, ListingOptions& options,
                     std::span<const RecordField> fields, std::string_view records,
                     Program& program) {
  cli::Flag& columns = command.AddFlag(
      "columns", "", std::make_unique<ColumnListValue>(&options.columns), ColumnsUsage(fields));
  columns.values = FieldDefinitions(fields);
  columns.completeValue = [fields](const std::string& typed) {
    return CompleteColumns(fields, typed);
  };
  cli::Flag& seenWithin = command.AddFlag(
      "seen-within", "", cli::DurationValue(&options.seenWithin),
      "Only " + std::string(records) + " last seen within this time (90s, 15m, 1h, 7d, 2w)");
  seenWithin.completeValue = CompleteSeenWithin;
  cli::Flag& site = command.AddFlag(
      "site", "", std::make_unique<SiteNameValue>(&options.site),
      "Only " + std::string(records) + " of this site (its name as shown, or its short name)");
  site.completeValue = [&program](const std::string& typed) {
    return CompleteSiteFromDevice(program, typed);
  };
  command.AddFlag("raw", "", cli::BoolValue(&options.raw), RawUsage(fields));
  AddTableFlags(command, options.table);
}

}  // namespace cmd
