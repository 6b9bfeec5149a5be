"""Serves each connection accepted on a loopback port with a new process, as
inetd does: the connection is the process's standard input and output.

    /usr/bin/python3 inetd.py HOST PORT -- COMMAND [ARG...]

Writes "inetd listening on HOST port PORT." to standard output once it
listens. On SIGTERM it ends every process it started that still runs (by
its pid), then itself.
"""

import signal
import socket
import subprocess
import sys

STOP_WAIT_S = 10


def main():
    host, port, separator, argv = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4:]
    if separator != "--" or not argv:
        sys.exit("usage: inetd.py HOST PORT -- COMMAND [ARG...]")
    family = socket.AF_INET6 if ":" in host else socket.AF_INET
    listener = socket.create_server((host, port), family=family)
    children = []

    def stop(signum, frame):
        for child in children:
            if child.poll() is None:
                child.terminate()
        for child in children:
            try:
                child.wait(STOP_WAIT_S)
            except subprocess.TimeoutExpired:
                child.kill()
                child.wait()
        sys.exit(0)

    signal.signal(signal.SIGTERM, stop)
    print("inetd listening on %s port %d." % (host, port), flush=True)
    while True:
        connection, _ = listener.accept()
        with connection:
            children.append(subprocess.Popen(argv, stdin=connection, stdout=connection))
        children = [child for child in children if child.poll() is None]


if __name__ == "__main__":
    main()
