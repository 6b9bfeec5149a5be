// DIFFERENCES FROM OPENSSH in lanscry(1), right after AUTHENTICATION: what a
// user of ssh(1) and ssh_config(5) would expect of the login and does not
// get. The section appears with the first entry of the list below.
#include "cmd/manual.h"

namespace cmd {
namespace {

constexpr const char* kHeading = "Differences from OpenSSH";

constexpr const char* kIntroduction =
    "lanscry logs in the way ssh(1) does, but for these deliberate\n"
    "differences:\n";

// The list: one entry per deliberate difference, in the order a user meets
// them. The term names what it concerns (a keyword, a file, a method); the
// meaning says what lanscry does instead, and why, in one paragraph:
//   {{"Match"}, "Match blocks of ~/.ssh/config are ignored: ..."},
const cli::Definitions& Differences() {
  static const cli::Definitions differences = {
      {{"password first"},
       "When a server offers both password and keyboard-interactive, lanscry uses "
       "password, where ssh asks keyboard-interactive first: the password lanscry "
       "holds answers a password request exactly, while keyboard-interactive may ask "
       "something else, such as a one-time code."},
      {{"no \"none\" probe"},
       "With nothing but a password given beforehand (no agent, no identity file), "
       "the password is lanscry's first request, where ssh first sends the \"none\" "
       "method to learn which methods the server takes: the answer would not change "
       "what lanscry sends, and on a long link the probe costs a round trip. A "
       "refused login then lists [password] where ssh would have tried [none "
       "password]."},
      {{"keyboard-interactive"},
       "Its questions are not shown: hidden ones get the password, shown ones an "
       "empty answer. The password is asked for once per command and used for every "
       "connection of that command."},
      {{"HOME"},
       "The home directory (for ~/.ssh/config, known_hosts, key files, ~ and %d) is "
       "$HOME, the account's only when HOME is unset; ssh takes it from the password "
       "database. A second set-up, a test or a sandbox can then have a home of its "
       "own."},
      {{"root"},
       "The default user is root, the device's administrator account; ssh uses the "
       "local user name."},
      {{"~/.ssh/config"},
       "Only this file is read, not /etc/ssh/ssh_config, and only HostName, User, "
       "Port, IdentityFile, Include, HostKeyAlias (for %k) and the algorithms' "
       "keywords (KexAlgorithms, HostKeyAlgorithms, Ciphers, MACs, "
       "PubkeyAcceptedAlgorithms). Time limits and forwarding are lanscry's own. Other "
       "keywords are ignored rather than refused, so that a file written for a newer "
       "ssh still works."},
      {{"algorithm names"},
       "The default that +, - and ^ change is lanscry's (see Algorithms): ssh's without "
       "what libssh lacks, AES-GCM first among the ciphers. A name libssh does not "
       "implement is passed over, where ssh refuses a name it does not know, so that "
       "a file written for ssh still works; a line left with none is an error. "
       "Patterns are taken in every list, where ssh takes them only in removals and "
       "for key types, and a \"!pattern\" outside a removal stands for nothing, where "
       "ssh refuses it."},
      {{"Match"},
       "Match blocks are skipped: their conditions run commands (exec) or need a "
       "second reading of the file (canonical, final), and lanscry never runs commands "
       "from a configuration file."},
      {{"HostKeyAlias"},
       "Only fills in %k. Host keys are looked up and recorded under the host "
       "connected to, which is what the ssh-keyscan and ssh-keygen -R commands in "
       "lanscry's messages name."},
      {{"HostName"},
       "Used as written, where ssh lower-cases it, so that messages name the device "
       "as the user wrote it; host keys are compared without regard to case anyway, "
       "and %h and %C are lower-cased as ssh's are."},
      {{"identity files"},
       "The default files are id_ed25519, id_ecdsa and id_rsa, in that order: the "
       "kinds libssh can use, newest first. ssh also tries security-key, XMSS and "
       "DSA keys, and id_rsa first."},
  };
  return differences;
}

}  // namespace

cli::Section OpenSshDifferences() {
  if (Differences().empty()) return {kHeading, {}};
  return {kHeading, {{"", kIntroduction, Differences()}}};
}

}  // namespace cmd
