"""A replay server: the database side of the client-side benchmarks.

The sandbox database is Python and decodes, filters and re-encodes every
document it sends (~80k documents/s), so any dump through it measures the
sandbox. This server answers the few commands a dump needs from batches
encoded once at start-up, so the client reading them is the slowest part of
the path:

- `find` on any namespace: the same COUNT client records (dataset.py, seed 1)
  every time, 101 documents in the first batch and up to 16 MiB in each later
  one, as a real server sends them, or `batchSize` documents (still at most
  16 MiB) when the command asks for that; `getMore` the next batch; cursor id
  0 on the last. Filters, projections, sorts and limits are ignored.
- `hello`/`isMaster` (also the legacy OP_QUERY handshake), `ping`,
  `buildInfo`, `endSessions`, `killCursors` and any other command: an `ok: 1`
  reply, the handshake shaped like the sandbox database's.

A reply is a few dozen bytes made per request (header, cursor id, namespace)
followed by the batch as encoded once, sent together with one scatter-gather
write: batches of the default sizes are encoded at start-up, and one of any
other size the first time it is asked for and kept, so a repeated dump
re-encodes nothing. Each connection has its own thread and its own cursors.

    python3 bench/replay.py COUNT [--port 27117] [--cache DIR]

Prints "ready COUNT BYTES" once listening (BYTES: the documents' BSON size)
and serves until killed. Generating 1,000,000 records takes about half a
minute; with --cache the encoded records are kept in DIR, named after the
generator's source, and a later start needing as many or fewer reads them.

fetch(port, db, coll) reads a collection from this server to its end,
looking at nothing but the replies' lengths and cursor ids: what a client
that costs nothing would get.
"""

import argparse
import datetime
import hashlib
import itertools
import os
import pathlib
import socket
import struct
import sys
import threading
import time

import bson
from bson.int64 import Int64
from bson.son import SON

import dataset
import wire

OP_REPLY, OP_QUERY, OP_MSG = 1, 2004, 2013
_MORE_TO_COME = 1 << 1
FIRST_BATCH = 101
# A real server fills a later batch up to the largest BSON document (16 MiB);
# the room left is for the reply around the batch.
LATER_BATCH_BYTES = 16 * 2 ** 20 - 4096
# As the sandbox database answers, so the client takes the same paths.
MAX_WIRE_VERSION = 13
SERVER_VERSION = "5.0.26"
CURSOR_NOT_FOUND = 43


# -- the records -----------------------------------------------------------------


def _split(raw, count):
    """Views of the first `count` documents in concatenated BSON, or None
    when it holds fewer."""
    view = memoryview(raw)
    docs, pos = [], 0
    while len(docs) < count:
        if pos + 4 > len(raw):
            return None
        (size,) = struct.unpack_from("<i", raw, pos)
        docs.append(view[pos:pos + size])
        pos += size
    return docs


def client_documents(count, cache_dir=None):
    """The first `count` client records of dataset.py, one view each.

    The generator is sequential, so fewer records are a prefix of more: a
    cache made for a larger count serves a smaller one. The cache file is
    named after dataset.py's bytes, so a changed generator never reads
    records made by an older one."""
    path = None
    if cache_dir is not None:
        source = pathlib.Path(dataset.__file__).read_bytes()
        path = pathlib.Path(cache_dir) / ("clients-%s.bson" % hashlib.sha256(source).hexdigest()[:16])
        if path.exists():
            docs = _split(path.read_bytes(), count)
            if docs is not None:
                return docs
    raw = b"".join(dataset.client_records(count))
    if path is not None:
        path.parent.mkdir(parents=True, exist_ok=True)
        tmp = path.with_suffix(".tmp")
        tmp.write_bytes(raw)
        os.replace(tmp, path)
    return _split(raw, count)


def encode_batch(docs, start, limit=None, max_bytes=LATER_BATCH_BYTES):
    """(the BSON array a cursor reply carries, the position after it): the
    documents from `start` on, at most `limit` of them (None: no limit) and
    no more than fit in `max_bytes`, though always one if any is left."""
    parts, size, i = [], 5, start  # the array's length field and its end
    while i < len(docs) and (limit is None or i - start < limit):
        key = b"\x03%d\x00" % (i - start)
        grow = len(key) + len(docs[i])
        if i > start and size + grow > max_bytes:
            break
        parts += (key, docs[i])
        size, i = size + grow, i + 1
    return struct.pack("<i", size) + b"".join(parts) + b"\x00", i


class Batches:
    """The records as reply batches, each encoded once: (start, limit) ->
    (batch, end). The default sizes (FIRST_BATCH, then up to 16 MiB) are
    made at start-up; others when first asked for. A batch copies its
    documents, so a cache of every size asked for holds the records once per
    size in use."""

    def __init__(self, docs):
        self.docs, self.cache = docs, {}
        self.lock = threading.Lock()
        end = 0
        while True:
            start = end
            _, end = self.get(start, FIRST_BATCH if start == 0 else None)
            if end >= len(docs):
                break

    def get(self, start, limit):
        key = (start, limit)
        with self.lock:
            found = self.cache.get(key)
        if found is None:
            found = encode_batch(self.docs, start, limit)
            with self.lock:
                self.cache[key] = found
        return found


# -- replies -----------------------------------------------------------------------


def _cstring(text):
    return text.encode() + b"\x00"


def _header(length, request_id, response_to, opcode):
    return struct.pack("<iiii", length, request_id, response_to, opcode)


def op_msg(request_id, response_to, doc):
    body = struct.pack("<IB", 0, 0) + bson.encode(doc)
    return _header(16 + len(body), request_id, response_to, OP_MSG) + body


def op_reply(request_id, response_to, doc):
    body = struct.pack("<iqii", 0, 0, 0, 1) + bson.encode(doc)
    return _header(16 + len(body), request_id, response_to, OP_REPLY) + body


# After the batch: the end of the cursor document, `ok: 1.0`, the end of the
# body.
_CURSOR_TAIL = b"\x00" + b"\x01ok\x00" + struct.pack("<d", 1.0) + b"\x00"


def cursor_reply(request_id, response_to, cursor_id, ns, key, batch):
    """The pieces of {cursor: {id, ns, <key>: batch}, ok: 1} as OP_MSG: the
    batch is sent as it is, only what comes before it is made here."""
    ns_bytes = _cstring(ns)
    fields = (b"\x12id\x00" + struct.pack("<q", cursor_id)
              + b"\x02ns\x00" + struct.pack("<i", len(ns_bytes)) + ns_bytes
              + b"\x04" + _cstring(key))
    cursor_len = 4 + len(fields) + len(batch) + 1
    body_len = 4 + len(b"\x03cursor\x00") + cursor_len + len(_CURSOR_TAIL) - 1
    prefix = (struct.pack("<IB", 0, 0) + struct.pack("<i", body_len) + b"\x03cursor\x00"
              + struct.pack("<i", cursor_len) + fields)
    length = 16 + len(prefix) + len(batch) + len(_CURSOR_TAIL)
    return [_header(length, request_id, response_to, OP_MSG) + prefix, batch, _CURSOR_TAIL]


def send_parts(sock, parts):
    """sendmsg until every byte of every part is out."""
    views = [memoryview(p) for p in parts]
    while views:
        sent = sock.sendmsg(views)
        while views and sent >= len(views[0]):
            sent -= len(views[0])
            views.pop(0)
        if views and sent:
            views[0] = views[0][sent:]


# -- reading ---------------------------------------------------------------------------

# Where this server's cursor replies hold the cursor element and the id:
# after the header, the flags and section kind, and the body's length.
_CURSOR_AT = 16 + 5 + 4
_ID_AT = _CURSOR_AT + len(b"\x03cursor\x00") + 4 + len(b"\x12id\x00")


def _request(sock, db, command, request_id):
    body = SON(command)
    body["$db"] = db
    sock.sendall(op_msg(request_id, 0, body))


def _skip(sock, n, scratch):
    while n:
        k = sock.recv_into(scratch, min(n, len(scratch)))
        if k == 0:
            raise ConnectionError("closed")
        n -= k


def fetch(port, db, coll, batch_size=None, connect_timeout_s=30.0):
    """Reads db.coll to its end from this server through 127.0.0.1:port,
    asking for later batches of `batch_size` documents (None: the server's
    choice), looking at nothing but each reply's length and cursor id;
    returns (reply bytes, seconds), the handshake not counted. (wire.fetch_raw makes
    an object of every document of a batch, which costs more than this
    server and a tunnel together.)"""
    scratch = memoryview(bytearray(1 << 20))
    ids = itertools.count(1)
    with wire.connect(port, connect_timeout_s) as sock:
        _request(sock, "admin", {"hello": 1}, next(ids))
        (length,) = struct.unpack("<i", _recv_exactly(sock, 4))
        _skip(sock, length - 4, scratch)
        started = time.monotonic()
        command, total = SON([("find", coll)]), 0
        while True:
            _request(sock, db, command, next(ids))
            head = _recv_exactly(sock, _ID_AT + 8)
            if (head[_CURSOR_AT:_CURSOR_AT + 8] != b"\x03cursor\x00"
                    or head[_ID_AT - 4:_ID_AT] != b"\x12id\x00"):
                raise ConnectionError("not a cursor reply of the replay server")
            (length,) = struct.unpack_from("<i", head)
            (cursor_id,) = struct.unpack_from("<q", head, _ID_AT)
            _skip(sock, length - len(head), scratch)
            total += length
            if cursor_id == 0:
                return total, time.monotonic() - started
            command = SON([("getMore", Int64(cursor_id)), ("collection", coll)])
            if batch_size is not None:
                command["batchSize"] = batch_size


# -- serving -------------------------------------------------------------------------


def _recv_exactly(sock, n):
    buf = bytearray(n)
    view = memoryview(buf)
    got = 0
    while got < n:
        k = sock.recv_into(view[got:], n - got)
        if k == 0:
            raise ConnectionError("closed")
        got += k
    return bytes(buf)


class Connection:
    """One client's connection: its cursors (id -> (namespace, position of
    the next document))."""

    def __init__(self, server, sock, connection_id):
        self.server, self.sock, self.id = server, sock, connection_id
        self.cursors = {}
        self.next_cursor = itertools.count(connection_id << 32 | 1)
        self.reply_ids = itertools.count(1)

    def serve(self):
        with self.sock:
            try:
                while self._answer_one():
                    pass
            except (ConnectionError, OSError):
                pass

    def _answer_one(self):
        length, request_id, _, opcode = struct.unpack("<iiii", _recv_exactly(self.sock, 16))
        rest = _recv_exactly(self.sock, length - 16)
        if opcode == OP_MSG:
            flags, kind = struct.unpack_from("<IB", rest)
            if kind != 0:
                return False  # a client's commands open with their body
            command = bson.decode(rest[5:5 + struct.unpack_from("<i", rest, 5)[0]])
            parts = self._run(command, request_id)
            if not flags & _MORE_TO_COME:
                send_parts(self.sock, parts)
            return True
        if opcode == OP_QUERY:
            # The legacy handshake: flags, collection name, skip, limit, query.
            name_end = rest.index(b"\x00", 4)
            query = bson.decode(rest[name_end + 9:])
            query = query.get("$query", query)
            reply = self._simple(next(iter(query), ""), query)
            self.sock.sendall(op_reply(next(self.reply_ids), request_id, reply))
            return True
        return False  # compression and the old CRUD messages: not for this server

    def _run(self, command, request_id):
        name = next(iter(command), "")
        db = command.get("$db", "admin")
        # A batch size of 0 (or none) leaves the choice to the server.
        size = int(command.get("batchSize") or 0) or None
        if name == "find":
            return self._open_cursor("%s.%s" % (db, command["find"]), request_id,
                                     size or FIRST_BATCH)
        if name == "getMore":
            return self._more(int(command["getMore"]), request_id, size)
        return [op_msg(next(self.reply_ids), request_id, self._simple(name, command))]

    def _open_cursor(self, ns, request_id, limit):
        batch, end = self.server.batches.get(0, limit)
        cursor_id = 0
        if end < len(self.server.batches.docs):
            cursor_id = next(self.next_cursor)
            self.cursors[cursor_id] = (ns, end)
        return cursor_reply(next(self.reply_ids), request_id, cursor_id, ns, "firstBatch", batch)

    def _more(self, cursor_id, request_id, limit):
        if cursor_id not in self.cursors:
            return [op_msg(next(self.reply_ids), request_id, SON([
                ("ok", 0.0), ("errmsg", "cursor id %d not found" % cursor_id),
                ("code", CURSOR_NOT_FOUND), ("codeName", "CursorNotFound")]))]
        ns, start = self.cursors.pop(cursor_id)
        batch, end = self.server.batches.get(start, limit)
        if end < len(self.server.batches.docs):
            self.cursors[cursor_id] = (ns, end)
        else:
            cursor_id = 0
        return cursor_reply(next(self.reply_ids), request_id, cursor_id, ns, "nextBatch", batch)

    def _simple(self, name, command):
        if name in ("hello", "isMaster", "ismaster"):
            return self._hello(name, command)
        if name in ("buildInfo", "buildinfo"):
            return SON([("version", SERVER_VERSION), ("versionArray", [5, 0, 26, 0]),
                        ("bits", 64), ("maxBsonObjectSize", 16 * 2 ** 20), ("ok", 1.0)])
        if name == "killCursors":
            killed = [c for c in command.get("cursors", []) if self.cursors.pop(int(c), None)]
            return SON([("cursorsKilled", killed), ("cursorsNotFound", []),
                        ("cursorsAlive", []), ("cursorsUnknown", []), ("ok", 1.0)])
        return SON([("ok", 1.0)])  # ping, endSessions and anything else

    def _hello(self, name, command):
        reply = SON()
        if command.get("helloOk"):
            reply["helloOk"] = True
        reply["isWritablePrimary" if name == "hello" else "ismaster"] = True
        reply.update([
            ("maxBsonObjectSize", 16 * 2 ** 20), ("maxMessageSizeBytes", 48000000),
            ("maxWriteBatchSize", 100000),
            ("localTime", datetime.datetime.now(datetime.timezone.utc)),
            ("logicalSessionTimeoutMinutes", 30), ("connectionId", self.id),
            ("minWireVersion", 0), ("maxWireVersion", MAX_WIRE_VERSION),
            ("readOnly", False), ("ok", 1.0)])
        return reply


class ReplayServer:
    def __init__(self, batches):
        self.batches = batches

    def serve(self, port, ready):
        ids = itertools.count(1)
        with socket.create_server(("127.0.0.1", port)) as listener:
            ready()
            while True:
                sock, _ = listener.accept()
                sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
                conn = Connection(self, sock, next(ids))
                threading.Thread(target=conn.serve, daemon=True).start()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("count", type=int, help="client records every find returns")
    parser.add_argument("--port", type=int, default=27117)
    parser.add_argument("--cache", help="directory keeping the encoded records")
    args = parser.parse_args()
    docs = client_documents(args.count, args.cache)
    size = sum(len(d) for d in docs)
    ReplayServer(Batches(docs)).serve(args.port, lambda: print("ready %d %d" % (args.count, size),
                                                           flush=True))


if __name__ == "__main__":
    sys.exit(main())
