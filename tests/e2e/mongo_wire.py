"""Database messages written and read by hand, for tests that drive a tunnel
directly: one OP_MSG command out, whole replies back."""

import struct

import bson

OP_MSG = 2013
# A reply that never comes fails the test after this long instead of hanging.
READ_TIMEOUT = 120


def op_msg(request_id, command):
    payload = struct.pack("<IB", 0, 0) + bson.encode(command)
    return struct.pack("<iiii", 16 + len(payload), request_id, 0, OP_MSG) + payload


def read_exactly(sock, n):
    if sock.gettimeout() is None:
        sock.settimeout(READ_TIMEOUT)
    chunks = []
    while n:
        chunk = sock.recv(min(n, 1 << 20))
        if not chunk:
            raise ConnectionError("connection closed early")
        chunks.append(chunk)
        n -= len(chunk)
    return b"".join(chunks)


def read_length(sock):
    """The length field that opens every message (it counts itself)."""
    length, = struct.unpack("<i", read_exactly(sock, 4))
    return length


def read_reply(sock):
    """The next message, without its length field."""
    return read_exactly(sock, read_length(sock) - 4)
