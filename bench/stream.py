"""A raw byte stream for measuring what a tunnel itself can carry.

The database is Python and bounds every read through it; this source is not:
it answers each request of 8 bytes (a little-endian count) with that many
bytes, from one buffer made once, so a tunnel in front of it is the slowest
part of the path.

    python3 bench/stream.py PORT     serve on 127.0.0.1:PORT until killed

fetch(port, total, batch) reads `total` bytes in requests of `batch` bytes and
returns the seconds it took, the first request (and any login behind it) not
counted.
"""

import socket
import struct
import sys
import threading
import time

import wire

_CHUNK = memoryview(b"\x5a" * (1 << 20))


def _recv_exactly(sock, view, n):
    got = 0
    while got < n:
        k = sock.recv_into(view, min(len(view), n - got))
        if k == 0:
            raise ConnectionError("stream closed after %d of %d bytes" % (got, n))
        got += k


def _answer(conn):
    with conn:
        head = bytearray(8)
        view = memoryview(head)
        while True:
            try:
                _recv_exactly(conn, view, 8)
            except ConnectionError:
                return
            (n,) = struct.unpack("<Q", head)
            while n > 0:
                k = min(n, len(_CHUNK))
                conn.sendall(_CHUNK[:k])
                n -= k


def serve(port):
    with socket.create_server(("127.0.0.1", port)) as server:
        print("ready", flush=True)
        while True:
            conn, _ = server.accept()
            threading.Thread(target=_answer, args=(conn,), daemon=True).start()


def fetch(port, total, batch, connect_timeout_s=30.0):
    with wire.connect(port, connect_timeout_s) as sock:
        view = memoryview(bytearray(1 << 20))
        sock.sendall(struct.pack("<Q", 16))
        _recv_exactly(sock, view, 16)
        started = time.monotonic()
        done = 0
        while done < total:
            n = min(batch, total - done)
            sock.sendall(struct.pack("<Q", n))
            _recv_exactly(sock, view, n)
            done += n
        return time.monotonic() - started


if __name__ == "__main__":
    serve(int(sys.argv[1]))
