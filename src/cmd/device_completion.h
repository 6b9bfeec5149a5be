// Completion of dump's database and collection from the device itself, and
// only through a kept connection (keep/kept.h): a TAB never logs in, never
// asks anything, and gives up within kCompletionLimit, offering nothing, as
// when no connection is kept.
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

}  // namespace cmd
