"""Database messages written and read by hand, for tests that drive a tunnel
or a server directly: one command out (OP_MSG, or OP_QUERY as servers
before 3.6 take them), whole replies back."""

import struct

import bson

OP_REPLY = 1
OP_QUERY = 2004
OP_MSG = 2013
# A reply that never comes fails the test after this long instead of hanging.
READ_TIMEOUT = 120


def op_msg(request_id, command):
    payload = struct.pack("<IB", 0, 0) + bson.encode(command)
    return struct.pack("<iiii", 16 + len(payload), request_id, 0, OP_MSG) + payload


def op_query(request_id, database, command):
    """The command as OP_QUERY on <database>.$cmd, asking for its one reply document."""
    payload = (struct.pack("<i", 0) + database.encode() + b".$cmd\0"
               + struct.pack("<ii", 0, -1) + bson.encode(command))
    return struct.pack("<iiii", 16 + len(payload), request_id, 0, OP_QUERY) + payload


def reply_document(reply):
    """The document of a reply as read_reply returns it (OP_REPLY or OP_MSG)."""
    opcode, = struct.unpack_from("<i", reply, 8)
    if opcode == OP_MSG:
        return bson.decode(reply[17:])  # flag bits, then a kind-0 section
    assert opcode == OP_REPLY, opcode
    # Response flags, cursor id, starting from, number returned.
    returned, = struct.unpack_from("<i", reply, 12 + 16)
    assert returned == 1, returned
    return bson.decode(reply[12 + 20:])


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
