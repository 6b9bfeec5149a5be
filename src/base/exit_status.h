// The exit statuses of the program, in one place.
#pragma once

enum class ExitStatus : int {
  kSuccess = 0,
  // Any reported error: a command-line mistake, a database error, a failed
  // write.
  kFailure = 1,
  // The device could not be reached, refused the login or the forwarding,
  // or the connection to it was lost.
  kUnreachable = 255,
};

constexpr int ToInt(ExitStatus status) {
  return static_cast<int>(status);
}
