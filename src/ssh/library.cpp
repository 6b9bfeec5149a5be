#include "ssh/library.h"

#include <cstdio>
#include <cstdlib>
#include <string>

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

#if LANSCRY_LOAD_SSH_ON_USE

// The library by its soname, the one the program was built against. The
// handle stays open for the life of the process (the functions are used
// until it ends, and by the keeper it forks).
template <typename Functions, typename Fill>
Loaded<Functions> Load(const char* soname, Fill fill) {
  Loaded<Functions> loaded;
  void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    loaded.status = Status::Error(std::string("cannot load ") + soname + ": " + ::dlerror());
    return loaded;
  }
  std::string missing;
  auto find = [&](const char* name) {
    void* address = ::dlsym(handle, name);
    if (address == nullptr && missing.empty()) missing = name;
    return address;
  };
  fill(loaded.functions, find);
  if (!missing.empty()) {
    loaded.status = Status::Error(std::string("cannot load ") + soname + ": it has no " + missing);
  }
  return loaded;
}

Loaded<LibsshFunctions> LoadLibsshFunctions() {
  return Load<LibsshFunctions>(LANSCRY_LIBSSH_SONAME, [](LibsshFunctions& f, auto find) {
#define LANSCRY_FIND(name) f.name = reinterpret_cast<decltype(f.name)>(find(#name));
    LANSCRY_LIBSSH_FUNCTIONS(LANSCRY_FIND)
#undef LANSCRY_FIND
  });
}

Loaded<LibcryptoFunctions> LoadLibcryptoFunctions() {
  return Load<LibcryptoFunctions>(LANSCRY_LIBCRYPTO_SONAME, [](LibcryptoFunctions& f, auto find) {
#define LANSCRY_FIND(name) f.name = reinterpret_cast<decltype(f.name)>(find(#name));
    LANSCRY_LIBCRYPTO_FUNCTIONS(LANSCRY_FIND)
#undef LANSCRY_FIND
  });
}

#else

Loaded<LibsshFunctions> LoadLibsshFunctions() {
  Loaded<LibsshFunctions> loaded;
#define LANSCRY_LINKED(name) loaded.functions.name = &::name;
  LANSCRY_LIBSSH_FUNCTIONS(LANSCRY_LINKED)
#undef LANSCRY_LINKED
  return loaded;
}

Loaded<LibcryptoFunctions> LoadLibcryptoFunctions() {
  Loaded<LibcryptoFunctions> loaded;
#define LANSCRY_LINKED(name) loaded.functions.name = &::name;
  LANSCRY_LIBCRYPTO_FUNCTIONS(LANSCRY_LINKED)
#undef LANSCRY_LINKED
  return loaded;
}

#endif

// Loaded and started once for the process; threads that log in at the
// same time wait for the one that loads.
const Loaded<LibsshFunctions>& LibsshOnce() {
  static const Loaded<LibsshFunctions> loaded = [] {
    Loaded<LibsshFunctions> l = LoadLibsshFunctions();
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
  static const Loaded<LibcryptoFunctions> loaded = LoadLibcryptoFunctions();
  return loaded.status.ok() ? &loaded.functions : nullptr;
}

}  // namespace ssh
