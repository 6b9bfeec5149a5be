// Known hosts: the OpenSSH known_hosts file that records which public key
// each server presented when the user first trusted it. We read it ourselves
// rather than through libssh so that a changed key can be reported with its
// file and line, "@revoked" lines are honoured, and files edited on Windows
// (CR LF line ends) read like any other. Pure text and file I/O: nothing here
// talks to a server.
#pragma once

#include <string>
#include <string_view>

#include "base/status.h"

namespace ssh {

// A public host key as a server presents it, in known_hosts terms.
struct HostKey {
  // The key type name as written in known_hosts: "ssh-ed25519",
  // "ecdsa-sha2-nistp256", ... An RSA key is always "ssh-rsa", whichever
  // rsa-sha2-* algorithm the server signs with.
  std::string type;
  // The public key blob in canonical base64 (padded, no line breaks).
  std::string base64;
};

// The name a host is recorded and looked up by: the host, lower-cased
// (ASCII only), for port 22, and "[host]:port" for any other port. An IPv6
// literal is given without brackets: "::1" stays "::1" on port 22 and becomes
// "[::1]:2222" on port 2222.
std::string KnownHostsName(std::string_view host, int port);

// What the lines of a known_hosts file that apply to a host say about the key
// it presented.
struct KnownHostsVerdict {
  enum Kind {
    kKnown,      // a line records this very key
    kUnknown,    // no line applies to the host
    kOtherType,  // lines apply, but none records a key of this type
    kChanged,    // a line records another key of this type: possible impostor
    kRevoked,    // an "@revoked" line names this key: never accept it
  };
  Kind kind = kUnknown;
  // The 1-based line behind the verdict, 0 for kUnknown. kKnown: the first
  // line that records the key; kRevoked: the first "@revoked" line naming it;
  // kChanged: the first line recording another key of the same type;
  // kOtherType: the first line recording a key of another type.
  int line = 0;
  // kChanged and kOtherType: the key type written on that line; else empty.
  std::string recordedType;
};

// Checks key for host:port against text, the contents of one known_hosts
// file. A line applies when its host field matches KnownHostsName(host, port):
// a comma-separated list of patterns ('*' and '?' wildcards, '!' negates and
// vetoes the whole line, letters compared without case), or a single hashed
// name "|1|salt|HMAC-SHA1". Key types and blobs are compared exactly.
// A revoked key wins over any line accepting it; otherwise kKnown wins over
// kChanged, which wins over kOtherType. Never fails: comment lines,
// "@cert-authority" lines, lines with another "@" marker, lines holding a NUL
// byte and lines whose key does not decode to a blob of the named type are
// skipped.
KnownHostsVerdict CheckKnownHosts(std::string_view text, std::string_view host, int port,
                                  const HostKey& key);

// CheckKnownHosts on the contents of the file at path. A path that does not
// exist (missing file or directory, dangling symlink) is simply kUnknown. Any
// other failure to read it is an error "cannot read known hosts file <path>:
// <strerror text>".
Result<KnownHostsVerdict> CheckKnownHostsFile(const std::string& path, std::string_view host,
                                              int port, const HostKey& key);

// The line recording a newly trusted key: "<KnownHostsName> <type> <base64>\n".
std::string KnownHostsLine(std::string_view host, int port, const HostKey& key);

// Appends line to the file at path. A missing parent directory is created
// with mode 0700 (only that one level, as for ~/.ssh) and a missing file with
// mode 0600. When the file's last byte is not a line feed, one is written
// first so the new line does not run on from the last. Errors name the path
// concerned: "cannot create directory <dir>: <strerror text>" or "cannot
// write known hosts file <path>: <strerror text>".
Status AppendKnownHost(const std::string& path, std::string_view line);

}  // namespace ssh
