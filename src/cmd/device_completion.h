// Completion from the device itself (dump's database and collection,
// --site of clients and devices), and only through a kept connection
// (keep/kept.h): a TAB never logs in, never asks anything, and gives up
// within kCompletionLimit, offering nothing, as when no connection is kept.
#pragma once

#include <chrono>
#include <string>

#include "cli/command.h"
#include "cmd/program.h"

namespace cmd {

constexpr std::chrono::milliseconds kCompletionLimit{2000};

// The databases (no argument yet) or the collections of args[0] (one
// argument) whose names start with word; nothing for later arguments.
cli::Completions CompleteFromDevice(Program& program, const cli::Args& args,
                                    const std::string& word);

// The sites (sites.h) whose name as shown, or else short name, starts with
// typed: each site's name as shown when it is one word a shell takes as it
// is, else its short name, described by the other.
cli::Completions CompleteSiteFromDevice(Program& program, const std::string& typed);

}  // namespace cmd
