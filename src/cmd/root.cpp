/*
 * Builds the command tree of the program and wires it to shared state. The subcommands and the
 * hooks hold the same Program, so it must outlive the tree. The address and password flags are
 * bound to registry keys, through which their text can also come from the environment, while the
 * debug flag writes straight into the Program.
 */
#include "base/version.h"
#include "cmd/commands.h"
#include "cmd/connection.h"
#include "cmd/device_command.h"
#include "cmd/manual.h"

namespace cmd {
namespace {

// Lets the registry read a flag without knowing the command layer.
config::FlagBinding BindingOf(cli::Flag& flag) {
  // Both lambdas read the flag when they are called, so the registry sees what parsing left in it,
  // not the text at binding time. The flag must therefore outlive the binding.
  return config::FlagBinding{[&flag] { return flag.changed; },
                             [&flag] { return flag.value->Text(); }};
}

}  // namespace

std::unique_ptr<cli::Command> NewRootCommand(Program& program) {
  auto root =
      std::make_unique<cli::Command>("lanscry", "Tool to query Ubiquiti UniFi Dream Machines");
  root->version = kVersion;
  root->manual = RootManual();

  root->AddChild(NewClientsCommand(program));
  root->AddChild(NewConnectCommand(program));
  root->AddChild(NewDevicesCommand(program));
  root->AddChild(NewDisconnectCommand(program));
  root->AddChild(NewDocsCommand(program));
  root->AddChild(NewDumpCommand(program));
  root->AddChild(NewGenerateFigSpecCommand(program));
  root->AddChild(NewListCommand(program));
  root->AddChild(NewPingCommand(program));

  root->onInitialize.push_back([&program] { program.registry.InitEnv(); });
  // This reference is used after two more AddFlag calls, so AddFlag must not move the flags it has
  // already added.
  cli::Flag& address = root->AddFlag("address", "a", cli::OwnStringValue("192.168.1.1"),
                                     "Address to the UDM SSH server", true);
  cli::Flag& password =
      root->AddFlag("password", "p", cli::OwnStringValue(""), "SSH password", true);
  root->AddFlag("debug", "", cli::BoolValue(&program.debug), "Show debug output", true);
  program.registry.Bind("SSH_ADDRESS", BindingOf(address));
  program.registry.Bind("SSH_PASSWORD", BindingOf(password));

  root->persistentPreRun = [&program](cli::Command& command, const cli::Args&) {
    return InertOnTerminal(PreRun(program, command));
  };
  // No post-run step: the database client stays connected until the
  // process ends (main.cpp says why).
  return root;
}

}  // namespace cmd
