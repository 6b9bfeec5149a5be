// A stand-alone SSH tunnel for the end-to-end tests: runs one SSHTunnel with
// its log on standard error, logs in (exit status 255 and the error on
// standard error when that fails), prints the bound local port on standard
// output, and serves until standard input closes.
//
//   tunnel_probe <server address> <remote address>
//
// The password comes from TUNNEL_PROBE_PASSWORD, never from the arguments.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "ssh/tunnel.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tunnel_probe <server address> <remote address>\n");
    return 2;
  }
  const char* password = std::getenv("TUNNEL_PROBE_PASSWORD");
  auto tunnel = ssh::NewSSHTunnel(argv[1], ssh::Password(password ? password : ""), argv[2]);
  tunnel->Log = ssh::Logger::Stderr();
  std::thread([tunnel] { (void)tunnel->Start(); }).detach();
  Result<int> port = tunnel->WaitListening();
  if (!port.ok()) {
    std::printf("error: %s\n", port.status().message().c_str());
    return 1;
  }
  if (Status connected = tunnel->Connect(); !connected.ok()) {
    std::fprintf(stderr, "error: %s\n", connected.message().c_str());
    std::_Exit(ToInt(connected.exitStatus()));
  }
  std::printf("%d\n", port.value());
  std::fflush(stdout);
  char buffer[256];
  while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
  // The tunnel's threads may still be inside the SSH library: end without
  // running exit handlers that would tear its crypto state down under them.
  std::_Exit(0);
}
