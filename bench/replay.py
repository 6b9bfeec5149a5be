"""A replay server: the database side of the client-side benchmarks.

The sandbox database is Python and decodes, filters and re-encodes every
document it sends (~80k documents/s), so any dump through it measures the
sandbox. This server answers the few commands a dump needs from batches
encoded once, so the client reading them is the slowest part of the path:

- `find` on collection `wide`: COUNT wide client records (dataset.py, about
  a kilobyte each); on any other namespace: COUNT client records (seed 1).
  101 documents in the first batch and up to 16 MiB in each later one, as a
  real server sends them, or `batchSize` documents (still at most 16 MiB)
  when the command asks for that; `getMore` the next batch; cursor id 0 on
  the last.
- A find's `filter` selects the records it matches. Supported: a document
  of conditions on top-level fields, all of which must hold, each either a
  value (equality) or a document of the operators $eq, $ne, $gt, $gte, $lt,
  $lte, $in, $nin and $exists. Values compare as a server compares them
  within one kind (numbers of any BSON type with each other, strings,
  booleans, object ids, dates, null); a value of another kind never matches
  (so $ne and $nin hold); a missing field equals null. A field holding an
  array or a document is compared as a whole, not element by element, and
  arrays and documents cannot be filter values. Anything else ($or, dotted
  names, $regex, ...) is refused with an error, so that a benchmark never
  measures the whole set by mistake.
- A find's `projection`, in database `projected` only: an inclusion of
  top-level field names (`_id` kept unless `_id: 0`), each record's
  elements of those fields as stored, in stored order; anything else is
  refused with an error. Elsewhere projections are ignored and records are
  sent whole, as this server always did: a client that now asks for its
  columns still reads what it read before.
- A find with a `sort`, `skip` or `limit` is refused with an error: the
  records would come in their stored order, all of them.
- `replayTraffic`: the bytes this server sent and received on every other
  connection since the last `replayTraffic`, once all of them have closed
  (it waits up to 30 s); the counters then start again from zero. What a
  tunnel forwarding to this server carried, before SSH's own framing.
- `hello`/`isMaster` (also the legacy OP_QUERY handshake), `ping`,
  `buildInfo`, `endSessions`, `killCursors` and any other command: an `ok: 1`
  reply, the handshake shaped like the sandbox database's.

Each distinct (records, filter, projection) is made once, the first time a
find asks for it, and kept: in memory, and with --cache on disk too. A reply
is a few dozen bytes made per request (header, cursor id, namespace)
followed by the batch as encoded once, sent together with one scatter-gather
write: the client records' batches of the default sizes are encoded at
start-up, and one of any other size, or of another set, the first time it is
asked for, and kept while the batches kept hold under 2 GiB (least recently
used dropped first), so a repeated dump re-encodes nothing, or little: a
batch is encoded by joining views of the records, about 0.1 s of this
server's time per million records. Each connection has its own thread and
its own cursors.

    python3 bench/replay.py COUNT [--port 27117] [--cache DIR]

Prints "ready COUNT BYTES" once listening (BYTES: the client records' BSON
size) and serves until killed. Generating 1,000,000 client records takes
about half a minute, wide ones two and a half minutes; with --cache the
encoded records are kept in DIR, named after the generator's source, and a
later start needing as many or fewer reads them.

fetch(port, db, coll) reads a collection from this server to its end,
looking at nothing but the replies' lengths and cursor ids: what a client
that costs nothing would get. traffic(port) asks for the byte counters.
"""

import argparse
import bisect
import collections
import contextlib
import ctypes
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
import selection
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
BAD_VALUE = 2
# The records a find on each collection reads: `wide` ones there, client
# records everywhere else.
RECORDS = {"clients": dataset.client_records, "wide": dataset.wide_client_records}
WIDE_COLLECTION = "wide"
# The one database whose finds are projected; elsewhere records go whole.
PROJECTING_DATABASE = "projected"
# What the encoded batches of all sets may hold at most.
BATCH_CACHE_BYTES = 2 * 2 ** 30
# How long replayTraffic waits for the connections it counts to close.
TRAFFIC_WAIT_S = 30


# -- the records -----------------------------------------------------------------


def _split(raw, count=None):
    """Views of the first `count` documents in concatenated BSON (all of
    them when count is None), or None when it holds fewer."""
    view = memoryview(raw)
    docs, pos = [], 0
    while len(docs) != count:
        if count is None and pos == len(raw):
            break
        if pos + 4 > len(raw):
            return None
        (size,) = struct.unpack_from("<i", raw, pos)
        docs.append(view[pos:pos + size])
        pos += size
    return docs


def _cache_file(cache_dir, kind, modules, *parts):
    """Where records of `kind` are kept: named after the source of the
    modules that make them and `parts`, so that a changed generator or
    selection never reads records made by an older one."""
    h = hashlib.sha256()
    for module in modules:
        h.update(pathlib.Path(module.__file__).read_bytes())
    for part in parts:
        h.update(b"%d:%s" % (len(part), part))
    return pathlib.Path(cache_dir) / ("%s-%s.bson" % (kind, h.hexdigest()[:16]))


def _keep(path, raw):
    path.parent.mkdir(parents=True, exist_ok=True)
    tmp = path.with_suffix(".tmp")
    tmp.write_bytes(raw)
    os.replace(tmp, path)


def stored_records(kind, count, cache_dir=None):
    """The first `count` records of `kind` (a RECORDS key), one view each.

    The generators are sequential, so fewer records are a prefix of more: a
    cache made for a larger count serves a smaller one."""
    path = None
    if cache_dir is not None:
        path = _cache_file(cache_dir, kind, (dataset,))
        if path.exists():
            docs = _split(path.read_bytes(), count)
            if docs is not None:
                return docs
    raw = b"".join(RECORDS[kind](count))
    if path is not None:
        _keep(path, raw)
    return _split(raw, count)


def client_documents(count, cache_dir=None):
    """The first `count` client records of dataset.py, one view each."""
    return stored_records("clients", count, cache_dir)


def selected_records(docs, kind, flt, projection, cache_dir=None):
    """The records of `docs` (the first len(docs) of `kind`) that match the
    filter, projected (each a decoded document; empty or None: all, whole).
    Raises selection.Unsupported for what the selection cannot evaluate."""
    matches = selection.matcher(flt)
    project = selection.projector(projection) if projection else bytes
    path = None
    if cache_dir is not None:
        path = _cache_file(cache_dir, "%s-selected" % kind, (dataset, selection),
                           b"%d" % len(docs), bson.encode(flt or {}),
                           bson.encode(projection or {}))
        if path.exists():
            return _split(path.read_bytes())
    raw = b"".join(project(bytes(d)) for d in docs if matches is None or matches(bytes(d)))
    if path is not None:
        _keep(path, raw)
    return _split(raw)


class ArrayKeys:
    """The element heads of a BSON array ("\\x03" + index + NUL), and their
    running sizes, made up to the longest batch asked for so far."""

    def __init__(self):
        self.heads, self.sizes = [], [0]  # sizes[n]: the first n heads' bytes
        self.lock = threading.Lock()

    def first(self, n):
        with self.lock:
            while len(self.heads) < n:
                head = b"\x03%d\x00" % len(self.heads)
                self.heads.append(head)
                self.sizes.append(self.sizes[-1] + len(head))
            return self.heads[:n], self.sizes


ARRAY_KEYS = ArrayKeys()


class BatchCache:
    """Encoded batches of every set, the least recently used dropped once
    they hold more than `budget` bytes: a client whose batch sizes change
    from run to run (they grow after slow fetches) would otherwise have a
    copy of the records kept for every run."""

    def __init__(self, budget):
        self.budget, self.size = budget, 0
        self.batches = collections.OrderedDict()
        self.lock = threading.Lock()

    def get(self, key, make):
        with self.lock:
            found = self.batches.get(key)
            if found is not None:
                self.batches.move_to_end(key)
                return found
        found = make()
        with self.lock:
            if key not in self.batches:
                self.batches[key] = found
                self.size += len(found[0])
            while self.size > self.budget and len(self.batches) > 1:
                _, (batch, _) = self.batches.popitem(last=False)
                self.size -= len(batch)
        return found


class Batches:
    """The records as reply batches: (start, limit) -> (batch, end), each
    encoded when first asked for and kept in a BatchCache. With `eager`,
    the default sizes (FIRST_BATCH, then up to 16 MiB) are made at start-up.
    A batch is encoded by joining views of the records with the array's
    element heads, its length found from the records' running sizes, so
    that one asked for again after it was dropped costs little."""

    _ids = itertools.count()

    def __init__(self, docs, cache, eager=True):
        self.docs, self.cache, self.id = docs, cache, next(self._ids)
        self.ends = [0, *itertools.accumulate(len(d) for d in docs)]
        if eager:
            self._encode_defaults()

    def _encode_defaults(self):
        end = 0
        while True:
            start = end
            _, end = self.get(start, FIRST_BATCH if start == 0 else None)
            if end >= len(self.docs):
                break

    def get(self, start, limit):
        return self.cache.get((self.id, start, limit), lambda: self.encode(start, limit))

    def encode(self, start, limit=None, max_bytes=LATER_BATCH_BYTES):
        """(the BSON array a cursor reply carries, the position after it): the
        documents from `start` on, at most `limit` of them (None: no limit)
        and no more than fit in `max_bytes`, though always one if any is
        left."""
        most = len(self.docs) - start if limit is None else min(limit, len(self.docs) - start)
        heads, head_sizes = ARRAY_KEYS.first(most)

        def size(n):  # the array of the first n: length field, elements, end
            return 4 + head_sizes[n] + self.ends[start + n] - self.ends[start] + 1

        n = max(bisect.bisect_right(range(most + 1), max_bytes, key=size) - 1, min(most, 1))
        parts = [None] * (2 * n + 2)
        parts[0], parts[-1] = struct.pack("<i", size(n)), b"\x00"
        parts[1:-1:2], parts[2:-1:2] = heads[:n], self.docs[start:start + n]
        return b"".join(parts), start + n


class RecordSets:
    """The batches each find is answered from, by what it asks for: its
    collection's records (wide or client), those its filter matches,
    projected in PROJECTING_DATABASE. A set is made the first time a find
    asks for it, and kept."""

    def __init__(self, count, cache_dir=None):
        self.count, self.cache_dir = count, cache_dir
        self.lock = threading.Lock()
        self.batches = BatchCache(BATCH_CACHE_BYTES)
        clients = client_documents(count, cache_dir)
        self.records = {"clients": clients}
        self.sets = {("clients", b"", b""): Batches(clients, self.batches)}

    @property
    def clients(self):
        return self.records["clients"]

    def for_find(self, db, command):
        """The Batches of a find; raises selection.Unsupported."""
        kind = "wide" if command["find"] == WIDE_COLLECTION else "clients"
        flt = command.get("filter") or {}
        projection = (command.get("projection") or {}) if db == PROJECTING_DATABASE else {}
        if not isinstance(flt, dict) or not isinstance(projection, dict):
            raise selection.Unsupported("filter and projection must be documents")
        for option in ("sort", "skip", "limit"):
            if command.get(option):
                raise selection.Unsupported("%s: records come in stored order, all of them"
                                            % option)
        key = (kind, bson.encode(flt) if flt else b"",
               bson.encode(projection) if projection else b"")
        with self.lock:
            if key not in self.sets:
                self.sets[key] = Batches(self._make(kind, flt, projection), self.batches,
                                         eager=False)
            return self.sets[key]

    def _make(self, kind, flt, projection):
        started = time.monotonic()
        if kind not in self.records:
            self.records[kind] = stored_records(kind, self.count, self.cache_dir)
        docs = self.records[kind]
        if flt or projection:
            docs = selected_records(docs, kind, flt, projection, self.cache_dir)
        print("replay server: %d %s records (filter %s, projection %s) ready in %.1f s"
              % (len(docs), kind, flt or "none", projection or "none",
                 time.monotonic() - started), file=sys.stderr, flush=True)
        return docs


class Traffic:
    """The bytes sent and received on the connections that count (every one
    but those that ask for these figures), added up as they close."""

    def __init__(self):
        self.changed = threading.Condition()
        self.open = 0
        self._zero()

    def _zero(self):
        self.sent = self.received = self.connections = 0

    def opened(self):
        with self.changed:
            self.open += 1

    def closed(self, sent, received):
        with self.changed:
            self.open -= 1
            self.sent += sent
            self.received += received
            self.connections += 1
            self.changed.notify_all()

    def forget(self):
        """An open connection that no longer counts."""
        with self.changed:
            self.open -= 1
            self.changed.notify_all()

    def take(self, timeout_s):
        """The figures once every counted connection has closed (None if
        some are still open after timeout_s); they start again from zero."""
        with self.changed:
            if not self.changed.wait_for(lambda: self.open == 0, timeout_s):
                return None
            figures = (self.sent, self.received, self.connections)
            self._zero()
            return figures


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
    """sendmsg until every byte of every part is out; returns their size."""
    views = [memoryview(p) for p in parts]
    total = sum(len(v) for v in views)
    while views:
        sent = sock.sendmsg(views)
        while views and sent >= len(views[0]):
            sent -= len(views[0])
            views.pop(0)
        if views and sent:
            views[0] = views[0][sent:]
    return total


def error_reply(request_id, response_to, code, code_name, message):
    return op_msg(request_id, response_to, SON([
        ("ok", 0.0), ("errmsg", message), ("code", code), ("codeName", code_name)]))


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


def fetch(port, db, coll, batch_size=None, connect_timeout_s=30.0, find=None):
    """Reads db.coll to its end from this server through 127.0.0.1:port,
    asking for later batches of `batch_size` documents (None: the server's
    choice), looking at nothing but each reply's length and cursor id;
    returns (reply bytes, seconds), the handshake not counted. (wire.fetch_raw makes
    an object of every document of a batch, which costs more than this
    server and a tunnel together.) `find`: more fields of the find command
    (filter, projection)."""
    scratch = memoryview(bytearray(1 << 20))
    ids = itertools.count(1)
    with wire.connect(port, connect_timeout_s) as sock:
        _request(sock, "admin", {"hello": 1}, next(ids))
        (length,) = struct.unpack("<i", _recv_exactly(sock, 4))
        _skip(sock, length - 4, scratch)
        started = time.monotonic()
        command, total = SON([("find", coll)]), 0
        command.update(find or {})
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


def _command(port, db, command, timeout_s=60):
    """One command on a connection of its own; its reply, which must be ok."""
    with wire.connect(port) as sock:
        sock.settimeout(timeout_s)
        _request(sock, db, command, 1)
        (length,) = struct.unpack("<i", _recv_exactly(sock, 4))
        # After the header and the flags and section kind: the body.
        reply = bson.decode(_recv_exactly(sock, length - 4)[12 + 5:])
    if not reply.get("ok"):
        raise ConnectionError("%s: %s" % (next(iter(command)), reply.get("errmsg")))
    return reply


def prepare(port, db, coll, find):
    """Has this server make the records a find reads (it makes them the
    first time a find asks), reading only the first of them. `find`: more
    fields of the find command (filter, projection)."""
    command = SON([("find", coll), ("batchSize", 1)])
    command.update(find)
    # Generating a million wide records takes minutes.
    _command(port, db, command, timeout_s=3600)


def traffic(port=27117):
    """(bytes sent, bytes received, connections) of this server since the
    last call, once every connection it counts has closed."""
    reply = _command(port, "admin", {"replayTraffic": 1})
    return int(reply["sent"]), int(reply["received"]), reply["connections"]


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
    """One client's connection: its cursors (id -> (namespace, Batches,
    position of the next document)) and the bytes it carried."""

    def __init__(self, server, sock, connection_id):
        self.server, self.sock, self.id = server, sock, connection_id
        self.cursors = {}
        self.next_cursor = itertools.count(connection_id << 32 | 1)
        self.reply_ids = itertools.count(1)
        self.sent = self.received = 0
        self.counted = True
        server.traffic.opened()

    def serve(self):
        with self.sock:
            try:
                while self._answer_one():
                    pass
            except (ConnectionError, OSError):
                pass
        if self.counted:
            self.server.traffic.closed(self.sent, self.received)

    def _answer_one(self):
        length, request_id, _, opcode = struct.unpack("<iiii", _recv_exactly(self.sock, 16))
        rest = _recv_exactly(self.sock, length - 16)
        self.received += length
        if opcode == OP_MSG:
            flags, kind = struct.unpack_from("<IB", rest)
            if kind != 0:
                return False  # a client's commands open with their body
            command = bson.decode(rest[5:5 + struct.unpack_from("<i", rest, 5)[0]])
            parts = self._run(command, request_id)
            if not flags & _MORE_TO_COME:
                self.sent += send_parts(self.sock, parts)
            return True
        if opcode == OP_QUERY:
            # The legacy handshake: flags, collection name, skip, limit, query.
            name_end = rest.index(b"\x00", 4)
            query = bson.decode(rest[name_end + 9:])
            query = query.get("$query", query)
            reply = op_reply(next(self.reply_ids), request_id,
                             self._simple(next(iter(query), ""), query))
            self.sock.sendall(reply)
            self.sent += len(reply)
            return True
        return False  # compression and the old CRUD messages: not for this server

    def _run(self, command, request_id):
        name = next(iter(command), "")
        db = command.get("$db", "admin")
        # A batch size of 0 (or none) leaves the choice to the server.
        size = int(command.get("batchSize") or 0) or None
        if name == "find":
            return self._open_cursor(db, command, request_id, size or FIRST_BATCH)
        if name == "getMore":
            return self._more(int(command["getMore"]), request_id, size)
        if name == "replayTraffic":
            return [op_msg(next(self.reply_ids), request_id, self._traffic())]
        return [op_msg(next(self.reply_ids), request_id, self._simple(name, command))]

    def _open_cursor(self, db, command, request_id, limit):
        ns = "%s.%s" % (db, command["find"])
        try:
            batches = self.server.records.for_find(db, command)
        except selection.Unsupported as err:
            return [error_reply(next(self.reply_ids), request_id, BAD_VALUE, "BadValue",
                                "the replay server cannot answer this find: %s" % err)]
        batch, end = batches.get(0, limit)
        cursor_id = 0
        if end < len(batches.docs):
            cursor_id = next(self.next_cursor)
            self.cursors[cursor_id] = (ns, batches, end)
        return cursor_reply(next(self.reply_ids), request_id, cursor_id, ns, "firstBatch", batch)

    def _more(self, cursor_id, request_id, limit):
        if cursor_id not in self.cursors:
            return [error_reply(next(self.reply_ids), request_id, CURSOR_NOT_FOUND,
                                "CursorNotFound", "cursor id %d not found" % cursor_id)]
        ns, batches, start = self.cursors.pop(cursor_id)
        batch, end = batches.get(start, limit)
        if end < len(batches.docs):
            self.cursors[cursor_id] = (ns, batches, end)
        else:
            cursor_id = 0
        return cursor_reply(next(self.reply_ids), request_id, cursor_id, ns, "nextBatch", batch)

    def _traffic(self):
        # The connection that asks is not what is measured.
        if self.counted:
            self.counted = False
            self.server.traffic.forget()
        figures = self.server.traffic.take(TRAFFIC_WAIT_S)
        if figures is None:
            return SON([("ok", 0.0), ("errmsg", "connections still open after %d s"
                                                % TRAFFIC_WAIT_S)])
        sent, received, connections = figures
        return SON([("sent", Int64(sent)), ("received", Int64(received)),
                    ("connections", connections), ("ok", 1.0)])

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
    def __init__(self, records):
        self.records = records
        self.traffic = Traffic()

    def serve(self, port, ready):
        ids = itertools.count(1)
        with socket.create_server(("127.0.0.1", port)) as listener:
            ready()
            while True:
                sock, _ = listener.accept()
                sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
                conn = Connection(self, sock, next(ids))
                threading.Thread(target=conn.serve, daemon=True).start()


def return_large_blocks():
    """Has the C allocator map each large block (a batch) on its own, so
    that a batch dropped from the cache goes back to the system: otherwise
    the allocator's threshold grows after the first frees and dropped
    batches stay in the heap, gigabytes of them."""
    m_mmap_threshold = -3
    with contextlib.suppress(OSError, AttributeError):
        ctypes.CDLL(None).mallopt(m_mmap_threshold, 128 * 2 ** 10)


def main():
    return_large_blocks()
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("count", type=int, help="records of each kind a find reads")
    parser.add_argument("--port", type=int, default=27117)
    parser.add_argument("--cache", help="directory keeping the encoded records")
    args = parser.parse_args()
    records = RecordSets(args.count, args.cache)
    size = sum(len(d) for d in records.clients)
    ReplayServer(records).serve(args.port, lambda: print("ready %d %d" % (args.count, size),
                                                         flush=True))


if __name__ == "__main__":
    sys.exit(main())
