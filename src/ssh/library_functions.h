/* The libssh and libcrypto functions the ssh module calls: one list, read
 * by ssh/library.h (the table the module calls through) and by the build
 * (cmake/LoadedOnUse.cmake), which finds the packages that provide them.
 * A function the module starts to call goes here first; calling it
 * directly fails to link where these libraries are loaded on first use.
 * Plain C, so that the build's probe can include it. */
#ifndef LANSCRY_SSH_LIBRARY_FUNCTIONS_H
#define LANSCRY_SSH_LIBRARY_FUNCTIONS_H

#define LANSCRY_LIBSSH_FUNCTIONS(X)  \
  X(ssh_channel_close)               \
  X(ssh_channel_free)                \
  X(ssh_channel_is_eof)              \
  X(ssh_channel_is_open)             \
  X(ssh_channel_new)                 \
  X(ssh_channel_open_forward)        \
  X(ssh_channel_read_nonblocking)    \
  X(ssh_channel_send_eof)            \
  X(ssh_channel_window_size)         \
  X(ssh_channel_write)               \
  X(ssh_clean_pubkey_hash)           \
  X(ssh_connect)                     \
  X(ssh_disconnect)                  \
  X(ssh_free)                        \
  X(ssh_get_error)                   \
  X(ssh_get_fd)                      \
  X(ssh_get_fingerprint_hash)        \
  X(ssh_get_publickey_hash)          \
  X(ssh_get_server_publickey)        \
  X(ssh_get_status)                  \
  X(ssh_init)                        \
  X(ssh_is_connected)                \
  X(ssh_key_free)                    \
  X(ssh_key_type)                    \
  X(ssh_key_type_to_char)            \
  X(ssh_new)                         \
  X(ssh_options_set)                 \
  X(ssh_pki_export_pubkey_base64)    \
  X(ssh_pki_import_privkey_file)     \
  X(ssh_pki_import_pubkey_file)      \
  X(ssh_set_blocking)                \
  X(ssh_set_counters)                \
  X(ssh_set_log_level)               \
  X(ssh_string_free_char)            \
  X(ssh_userauth_agent)              \
  X(ssh_userauth_kbdint)             \
  X(ssh_userauth_kbdint_getnprompts) \
  X(ssh_userauth_kbdint_getprompt)   \
  X(ssh_userauth_kbdint_setanswer)   \
  X(ssh_userauth_list)               \
  X(ssh_userauth_none)               \
  X(ssh_userauth_password)           \
  X(ssh_userauth_publickey)          \
  X(ssh_userauth_try_publickey)

#define LANSCRY_LIBCRYPTO_FUNCTIONS(X) \
  X(EVP_Digest)                        \
  X(EVP_sha1)                          \
  X(HMAC)

#endif
