/*
 * Works out which algorithms a list value selects, and rewrites such a value so that it allows one
 * more. ResolveAlgorithmList reads the leading sign, splits the rest at commas and matches the
 * entries against the known names or, for "-", against the base list. AllowingAlgorithm takes that
 * result and picks the form of the new value.
 */
#include "ssh/algorithm_list.h"

#include <algorithm>
#include <utility>

#include "ssh/wildcard.h"

namespace ssh {
namespace {

bool Holds(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

void AppendNew(std::vector<std::string>& list, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (!Holds(list, name)) list.push_back(name);
  }
}

// What the entries of a replacing, appended or prepended list stand for.
// OpenSSH refuses "!pattern" there; it stands for nothing here, as an
// unknown name does.
std::vector<std::string> NamesOf(const std::vector<std::string>& entries,
                                 const std::vector<std::string>& known) {
  std::vector<std::string> names;
  for (const std::string& entry : entries) {
    if (entry.front() == '!') continue;
    // Entries set the order, and known sets it within one pattern: "b*,a" with known a, b1, b2
    // gives b1, b2, a.
    for (const std::string& name : known) {
      if (WildcardMatch(name, entry) && !Holds(names, name)) names.push_back(name);
    }
  }
  return names;
}

}  // namespace

std::vector<std::string> SplitAlgorithmList(std::string_view text) {
  std::vector<std::string> names;
  while (!text.empty()) {
    size_t comma = text.find(',');
    std::string_view name = text.substr(0, comma);
    // Empty pieces are dropped, so "a,,b" gives a and b; NamesOf and MatchesPatternList need this,
    // as they read an entry's first character.
    if (!name.empty()) names.emplace_back(name);
    text.remove_prefix(comma == std::string_view::npos ? text.size() : comma + 1);
  }
  return names;
}

std::string JoinAlgorithmList(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ",") + name;
  return text;
}

bool MatchesPatternList(std::string_view name, const std::vector<std::string>& patterns) {
  bool matched = false;
  for (std::string_view pattern : patterns) {
    bool negated = pattern.front() == '!';
    if (negated) pattern.remove_prefix(1);
    if (!WildcardMatch(name, pattern)) continue;
    // A negated match decides at once, wherever it stands: "a*,!a1" and "!a1,a*" both leave a1
    // unmatched.
    if (negated) return false;
    matched = true;
  }
  return matched;
}

std::vector<std::string> ResolveAlgorithmList(std::string_view value,
                                              const std::vector<std::string>& base,
                                              const std::vector<std::string>& known) {
  const char form = value.empty() ? '\0' : value.front();
  if (form == '+' || form == '-' || form == '^') value.remove_prefix(1);
  std::vector<std::string> entries = SplitAlgorithmList(value);
  std::vector<std::string> list;
  switch (form) {
    case '+':
      list = base;
      AppendNew(list, NamesOf(entries, known));
      break;
    case '-':
      for (const std::string& name : base) {
        if (!MatchesPatternList(name, entries)) list.push_back(name);
      }
      break;
    case '^':
      list = NamesOf(entries, known);
      // Names already moved to the front are not repeated at their place in base.
      AppendNew(list, base);
      break;
    default:
      list = NamesOf(entries, known);
  }
  return list;
}

std::string AllowingAlgorithm(std::string_view value, const std::string& name,
                              const std::vector<std::string>& base,
                              const std::vector<std::string>& resolved) {
  if (value.empty() || value.front() != '-') {
    // Appending works for the plain, "+" and "^" forms: "+a" becomes "+a,b", and an empty value
    // becomes the name alone.
    return std::string(value) + (value.empty() || value.back() == ',' ? "" : ",") + name;
  }
  // The "-" form can only take names from base, so a name base lacks needs the whole resolved list
  // written out.
  if (!Holds(base, name)) {
    std::vector<std::string> names = resolved;
    names.push_back(name);
    return JoinAlgorithmList(names);
  }
  std::vector<std::string> patterns;
  for (std::string& pattern : SplitAlgorithmList(value.substr(1))) {
    if (pattern != name) patterns.push_back(std::move(pattern));
  }
  // A wider pattern may still match the name: "-a*" with a1 becomes "-a*,!a1".
  if (MatchesPatternList(name, patterns)) patterns.push_back("!" + name);
  // Negations alone remove nothing: the line then says what base says.
  if (std::all_of(patterns.begin(), patterns.end(),
                  [](const std::string& pattern) { return pattern.front() == '!'; })) {
    // The name is already in base here, so adding it leaves base unchanged; an empty pattern list
    // ends here too.
    return "+" + name;
  }
  return "-" + JoinAlgorithmList(patterns);
}

}  // namespace ssh
