// Temporary files that must not outlive the process. While one is
// registered, SIGINT, SIGTERM and SIGHUP first remove every registered file,
// then end the process with that signal's default action, so the caller
// still sees the command ended by the signal (a shell reports 128+signal).
#pragma once

#include <string>

class TempFileRegistration {
 public:
  // Registers path (at most a few at a time; beyond that the file is only
  // removed by the destructor, not by a signal).
  explicit TempFileRegistration(const std::string& path);
  // Unregisters, without removing the file: the owner decides that.
  ~TempFileRegistration();
  TempFileRegistration(const TempFileRegistration&) = delete;
  TempFileRegistration& operator=(const TempFileRegistration&) = delete;

 private:
  int slot_;
};

// A new temporary file that has no name, so that nothing is left behind
// however the process ends, in $TMPDIR (or /tmp): see
// system_calls::OpenUnnamedFile. Open for reading and writing, close-on-exec;
// -1 with errno set when no file can be made.
int UnnamedTemporaryFile();
