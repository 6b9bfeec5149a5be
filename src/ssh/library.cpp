#include "ssh/library.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>

#if LANSCRY_LOAD_SSH_ON_USE
#include <dlfcn.h>
#endif

namespace ssh {
namespace {

template <typename Functions>
struct Loaded {
  Functions functions;
  Status status = Status::Ok();
};

// Calls visit on each member of a table with its function's name, or,
// where the libraries are linked, with the linked function.
#if LANSCRY_LOAD_SSH_ON_USE
#define LANSCRY_VISIT(name) visit(functions.name, #name);
#else
#define LANSCRY_VISIT(name) visit(functions.name, &::name);
// Linked, the names label only errors that cannot happen.
#define LANSCRY_LIBSSH_SONAME "libssh"
#define LANSCRY_LIBCRYPTO_SONAME "libcrypto"
#endif
void ForEachFunction(LibsshFunctions& functions, auto visit) {
  LANSCRY_LIBSSH_FUNCTIONS(LANSCRY_VISIT)
}
void ForEachFunction(LibcryptoFunctions& functions, auto visit) {
  LANSCRY_LIBCRYPTO_FUNCTIONS(LANSCRY_VISIT)
}
#undef LANSCRY_VISIT

#if LANSCRY_LOAD_SSH_ON_USE

// The library by its soname, the one the program was built against. The
// handle stays open for the life of the process (the functions are used
// until it ends, and by the keeper it forks).
template <typename Functions>
Loaded<Functions> Load(const char* soname) {
  Loaded<Functions> loaded;
  void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    loaded.status = Status::Error(std::string("cannot load ") + soname + ": " + ::dlerror());
    return loaded;
  }
  std::string missing;
  ForEachFunction(loaded.functions, [&](auto& member, const char* name) {
    void* address = ::dlsym(handle, name);
    if (address == nullptr && missing.empty()) missing = name;
    member = reinterpret_cast<std::remove_reference_t<decltype(member)>>(address);
  });
  if (!missing.empty()) {
    loaded.status = Status::Error(std::string("cannot load ") + soname + ": it has no " + missing);
  }
  return loaded;
}

#else

template <typename Functions>
Loaded<Functions> Load(const char*) {
  Loaded<Functions> loaded;
  ForEachFunction(loaded.functions, [](auto& member, auto linked) { member = linked; });
  return loaded;
}

#endif

// Loaded and started once for the process; threads that log in at the
// same time wait for the one that loads.
const Loaded<LibsshFunctions>& LibsshOnce() {
  static const Loaded<LibsshFunctions> loaded = [] {
    Loaded<LibsshFunctions> l = Load<LibsshFunctions>(LANSCRY_LIBSSH_SONAME);
    if (l.status.ok()) {
      l.functions.ssh_init();
      l.functions.ssh_set_log_level(SSH_LOG_NOLOG);
    }
    return l;
  }();
  return loaded;
}

}  // namespace

Status LoadLibssh() {
  return LibsshOnce().status;
}

const LibsshFunctions& Libssh() {
  const Loaded<LibsshFunctions>& loaded = LibsshOnce();
  if (!loaded.status.ok()) {
    std::fprintf(stderr, "lanscry: libssh used before it was loaded: %s\n",
                 loaded.status.message().c_str());
    std::abort();
  }
  return loaded.functions;
}

const LibcryptoFunctions* Libcrypto() {
  static const Loaded<LibcryptoFunctions> loaded =
      Load<LibcryptoFunctions>(LANSCRY_LIBCRYPTO_SONAME);
  return loaded.status.ok() ? &loaded.functions : nullptr;
}

}  // namespace ssh
