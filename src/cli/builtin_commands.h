// The commands the command layer adds to every program by itself: help,
// completion with its four shells, and the hidden completion request.
#pragma once

#include "cli/command.h"

namespace cli {

inline constexpr const char* kCompleteCommand = "__complete";
inline constexpr const char* kCompleteNoDescCommand = "__completeNoDesc";

// Completion directive bits.
enum Directive : unsigned {
  kDirectiveDefault = 0,
  kDirectiveError = 1,
  kDirectiveNoSpace = 2,
  kDirectiveNoFileComp = 4,
  kDirectiveFilterFileExt = 8,
  kDirectiveFilterDirs = 16,
};

// Attaches "help [command]" unless the root has one already.
void AttachHelpCommand(Command& root);

// Attaches "completion" with bash, zsh, fish and powershell when the root
// has children and none of them is named or aliased "completion".
void AttachCompletionCommand(Command& root);

// Attaches the hidden completion request command, but only when args
// resolve to it.
void AttachCompletionRequestCommandIfCalled(Command& root, const Args& args);

}  // namespace cli
