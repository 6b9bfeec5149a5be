// The libssh and libcrypto functions this module calls, reached through
// one table each.
//
// Where the build loads them on first use (LANSCRY_LOAD_SSH_ON_USE, on by
// default where the libraries' sonames are known), the program does not
// link them: a command that never logs in (one served by a kept
// connection, help, completion) starts without loading libssh, libcrypto
// and Kerberos, which is most of what such a command's start costs. The
// first login loads them. Elsewhere the tables hold the linked functions.
#pragma once

#include <libssh/libssh.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "base/status.h"
#include "ssh/library_functions.h"

namespace ssh {

struct LibsshFunctions {
#define LANSCRY_MEMBER(name) decltype(&::name) name = nullptr;
  LANSCRY_LIBSSH_FUNCTIONS(LANSCRY_MEMBER)
#undef LANSCRY_MEMBER
};

struct LibcryptoFunctions {
#define LANSCRY_MEMBER(name) decltype(&::name) name = nullptr;
  LANSCRY_LIBCRYPTO_FUNCTIONS(LANSCRY_MEMBER)
#undef LANSCRY_MEMBER
};

// Loads libssh once and starts it (ssh_init, its logging off); later calls
// give the first one's outcome. Fails, naming the library and why, when it
// is missing or lacks a function. Every session starts with it.
Status LoadLibssh();

// libssh's functions. Only code that holds a session calls it, so
// LoadLibssh has succeeded; calling it before that is a fault of the
// program, which ends it with a message.
const LibsshFunctions& Libssh();

// libcrypto's functions, loaded on the first call; nullptr when the library
// cannot be loaded (its callers then treat the digest as failed).
const LibcryptoFunctions* Libcrypto();

}  // namespace ssh
