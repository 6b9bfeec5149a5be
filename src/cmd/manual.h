// The manual: everything lanscry's reference pages (`man lanscry`, the man
// page of each command, the Markdown pages of `lanscry docs`) say beyond
// --help, in one place: the prose of each page and the meaning of every
// value an enumerated flag takes. The command builders attach it to their
// commands (cli::Command::manual) and flags (cli::Flag::values); the page
// generators of src/cli render it. Help shows none of it, so --help stays
// as it is.
//
// Write it as the help texts are written: plain text, an empty line between
// paragraphs, commands to type and messages indented; no markup.
#pragma once

#include "cli/manual.h"

namespace cmd {

// The pages.
cli::Manual RootManual();
cli::Manual ClientsManual();
cli::Manual ConnectManual();
cli::Manual DevicesManual();
cli::Manual DisconnectManual();
cli::Manual DumpManual();
cli::Manual ListManual();
cli::Manual PingManual();
cli::Manual GenerateFigSpecManual();

// The values of the enumerated flags, named from the same name tables the
// flags read (a value, then its aliases), each with its meaning. A value
// added to an enumeration fails the build until it is explained here.
cli::Definitions RenderModeValues();        // --render
cli::Definitions TableStyleValues();        // --style of the tables
cli::Definitions ListStyleValues();         // --style of list
cli::Definitions ExtendedJsonModeValues();  // dump --ejson

// Where lanscry deliberately logs in otherwise than OpenSSH's ssh does: a
// section of lanscry(1) right after AUTHENTICATION, left out while it is
// empty. Kept in a file of its own (openssh_differences.cpp) so that the
// list can grow without touching the rest of the manual.
cli::Section OpenSshDifferences();

}  // namespace cmd
