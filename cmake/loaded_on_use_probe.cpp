// Calls nothing: it only names every function src/ssh/library.h loads, so
// that dpkg-shlibdeps says which packages (and versions) provide them.
#include <libssh/libssh.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "ssh/library_functions.h"

#define LANSCRY_ADDRESS(name) reinterpret_cast<void*>(&::name),

int main() {
  void* volatile functions[] = {LANSCRY_LIBSSH_FUNCTIONS(LANSCRY_ADDRESS)
                                    LANSCRY_LIBCRYPTO_FUNCTIONS(LANSCRY_ADDRESS)};
  return functions[0] == nullptr;
}
