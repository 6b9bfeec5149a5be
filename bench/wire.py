"""A minimal wire-protocol reader for the tunnel throughput benchmark.

fetch_raw(port, db, coll) reads a whole collection through 127.0.0.1:port
with find and getMore and counts the reply bytes without decoding the
documents, so the time is the transport's (and the server's), not a codec's.
"""

import itertools
import socket
import struct
import time

import bson
from bson.int64 import Int64
from bson.son import SON

OP_MSG = 2013
_ids = itertools.count(1)


def _recv_exactly(sock, n):
    buf = bytearray(n)
    view = memoryview(buf)
    got = 0
    while got < n:
        k = sock.recv_into(view[got:], n - got)
        if k == 0:
            raise ConnectionError("connection closed after %d of %d bytes" % (got, n))
        got += k
    return buf


def _command(sock, db, doc):
    body = SON(doc)
    body["$db"] = db
    payload = struct.pack("<IB", 0, 0) + bson.encode(body)
    message = struct.pack("<iiii", 16 + len(payload), next(_ids), 0, OP_MSG) + payload
    sock.sendall(message)
    (length,) = struct.unpack("<i", _recv_exactly(sock, 4))
    rest = _recv_exactly(sock, length - 4)
    return length, rest


def _cursor_id(reply):
    # After the header (12 bytes past the length), the flags and the section
    # kind; only the cursor id is looked at: a batch of RawBSONDocuments
    # stays undecoded.
    doc = bson.decode(bytes(reply[17:]), codec_options=bson.CodecOptions(
        document_class=bson.raw_bson.RawBSONDocument))
    return int(doc["cursor"]["id"])


def connect(port, connect_timeout_s=30.0):
    """A connection to 127.0.0.1:port, without Nagle's delay; retried until
    the port accepts (a tunnel binds its port before or while logging in)."""
    deadline = time.monotonic() + connect_timeout_s
    while True:
        try:
            sock = socket.create_connection(("127.0.0.1", port), timeout=60)
            break
        except OSError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.005)
    sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return sock


def fetch_raw(port, db, coll, connect_timeout_s=30.0):
    """Returns (reply bytes, seconds) for reading db.coll to its end."""
    with connect(port, connect_timeout_s) as sock:
        _command(sock, "admin", SON([("hello", 1)]))
        started = time.monotonic()
        total, reply = _command(sock, db, SON([("find", coll), ("filter", {})]))
        cursor = _cursor_id(reply)
        while cursor:
            length, reply = _command(sock, db, SON([("getMore", Int64(cursor)), ("collection", coll)]))
            total += length
            cursor = _cursor_id(reply)
        return total, time.monotonic() - started
