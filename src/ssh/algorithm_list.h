// Algorithm lists as ssh_config's KexAlgorithms, HostKeyAlgorithms, Ciphers,
// MACs and PubkeyAcceptedAlgorithms give them, resolved as OpenSSH 9.2's
// client resolves them: a value is a comma-separated list that replaces the
// default, or, after a first character of '+', '-' or '^', changes it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ssh {

// The names of "a,b,,c", empty entries left out.
std::vector<std::string> SplitAlgorithmList(std::string_view text);

// "a,b,c".
std::string JoinAlgorithmList(const std::vector<std::string>& names);

// Whether name matches the pattern list as OpenSSH matches one: some pattern
// ('*' any run of characters, '?' one) matches it and no pattern written
// "!pattern" does.
bool MatchesPatternList(std::string_view name, const std::vector<std::string>& patterns);

// The list a keyword's value gives. base is the list offered without the
// keyword; known holds every name of its kind that can be offered, most
// preferred first (base is part of it). Each entry of "a,b" may be a pattern,
// which stands for the known names it matches, in known's order; names
// nobody here knows stand for nothing, and a name is kept only where it
// first appears.
//   "a,b"   the entries' names
//   "+a,b"  base, then the entries' names
//   "^a,b"  the entries' names, then base
//   "-a,b"  base without the names that match the entries as a pattern list
// The result may be empty.
std::vector<std::string> ResolveAlgorithmList(std::string_view value,
                                              const std::vector<std::string>& base,
                                              const std::vector<std::string>& known);

// A value for the same keyword that gives what value gives with base and
// known (resolved), and name as well, written in value's own form where that
// form can say it: name added to a list ("a,b,name", "+a,name", "^a,name"),
// or, where a removal ("-a,b") took it out of base, no longer removed
// ("-a", "-*-sha1,!name"; "+name" when nothing else is removed). A removal
// cannot add a name base lacks: the whole list is written out then.
std::string AllowingAlgorithm(std::string_view value, const std::string& name,
                              const std::vector<std::string>& base,
                              const std::vector<std::string>& resolved);

}  // namespace ssh
