/*
 * Takes HOME unless it is unset or empty, then the directory in the real user's account entry.
 */
#include "base/home.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

std::string HomeDirectory() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return home;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no size to suggest.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* account = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &account) != 0 ||
      account == nullptr || account->pw_dir == nullptr) {
    return "";
  }
  return account->pw_dir;
}
