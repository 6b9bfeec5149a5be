// SshConfig: what the user's ssh client configuration (~/.ssh/config) says
// about one host alias. Only the Host entries matter to us, and only the
// keywords that describe where and as whom to log in: HostName, User, Port,
// IdentityFile, and HostKeyAlias for the "%k" of IdentityFile; and those that
// choose the algorithms of the login: KexAlgorithms, HostKeyAlgorithms,
// Ciphers, MACs and PubkeyAcceptedAlgorithms (or PubkeyAcceptedKeyTypes, its
// old name), taken as written (ssh/algorithm_list.h reads them). The caller lets
// the address typed by the user win and fills in only what it leaves out;
// libssh's own config processing stays off.
//
// The file follows the ssh client's rules: one "keyword argument..." per line,
// keyword and arguments separated by blanks or by one '=' with optional blanks
// around it; keywords are case-insensitive, arguments are not. Arguments are
// split as OpenSSH's argv_split splits them: by spaces and tabs; single or
// double quotes (around the whole argument or a part) hold blanks and the
// other kind of quote; a backslash before a quote, a backslash or (outside
// quotes) a space stands for that character, and before anything else stays
// as it is. An unquoted '#' where an argument would start ends the line, and
// lines starting with '#' or blank are skipped. Unknown keywords are ignored.
//
// Blocks: lines before the first Host line apply to every host. A "Host
// pattern..." line makes the following lines (up to the next Host or Match
// line) apply only when the alias, exactly as typed (case-sensitive), matches
// one of the patterns ('*' any run of characters, '?' one character) and
// matches none of the patterns written as "!pattern". Match blocks are not
// supported: their lines never apply.
//
// Values: for HostName, User, Port, HostKeyAlias and each kind of algorithm
// the first value met in a block that applies wins; every IdentityFile that
// applies is kept, in order met.
//
// Include path...: each path (relative paths are taken under <home>/.ssh, a
// leading "~/" is <home>) may hold glob wildcards; matching files are read in
// lexical order at that point, starting in the block state of the Include
// line, which comes back after each file. A path that matches no file is
// ignored. An Include in a block that does not apply contributes nothing.
// Includes nest at most 16 deep.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "ssh/algorithms.h"
#include "ssh/config_tokens.h"

namespace ssh {

// What the user's ssh configuration says about one host alias; a field left
// empty means the configuration says nothing about it.
struct HostConfig {
  // HostName, with its tokens expanded ("%h" is the alias, "%%" is "%").
  std::optional<std::string> hostName;
  // User, as written.
  std::optional<std::string> user;
  // Port, always within 1..65535.
  std::optional<int> port;
  // Every IdentityFile that applies, in order met, as written (quotes taken
  // out, "none" kept: it still stands in for the default files): its tokens
  // depend on the connection, so ExpandIdentityFile expands them.
  std::vector<std::string> identityFiles;
  // HostKeyAlias, as written.
  std::optional<std::string> hostKeyAlias;
  // The first algorithm keyword of each kind that applies: its first
  // argument as written, and where it is.
  std::map<AlgorithmKind, AlgorithmLine> algorithms = {};

  bool operator==(const HostConfig&) const = default;
};

// Parses config text for alias. Pure apart from reading the files named by
// Include lines. fileName names the text in error messages.
//
// Fails with:
//   "<file> line <n>: bad port \"<value>\""  for a Port outside 1..65535 or not
//        a decimal number, in any block, even one that does not apply (the ssh
//        client refuses such a file too); a Port with no argument has value "";
//   "<file> line <n>: invalid quotes"        for a quote left open;
//   "<file> line <n>: too many nested includes"  past 16 levels of Include;
//   "<file> line <n>: <Keyword> \"<value>\": <why>"  for a HostName or
//        IdentityFile that applies and whose tokens cannot be expanded
//        (ExpandHostName, ExpandIdentityFile);
//   "cannot read ssh config <path>: <strerror>"  for an included file that
//        exists but cannot be read.
// <file> is fileName, or the path of the included file the line is in.
Result<HostConfig> ParseSshConfig(std::string_view text, std::string_view fileName,
                                  std::string_view alias, const SshConfigContext& context);

// Reads the file at path (normally <home>/.ssh/config) and parses it as
// ParseSshConfig does, naming it by path in errors. A missing file is no
// configuration: an empty HostConfig. A file that is present but cannot be
// read (a directory, no permission...) fails with
// "cannot read ssh config <path>: <strerror>".
Result<HostConfig> ReadSshConfig(const std::string& path, std::string_view alias,
                                 const SshConfigContext& context);

}  // namespace ssh
