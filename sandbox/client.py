"""Control client for the sandbox device database on 127.0.0.1:27117.

Talks to the database directly (not through SSH) with the sandbox's own
control commands, so tests can set the device up and look at what a client
sent:

    import client
    dev = client.DeviceClient()
    dev.reset()                                   # fixtures from sandbox/data, no fail point
    dev.load_fixture("ace", "user", [{"mac": "00:00:5e:00:53:01"}])
    dev.fail_point(["listCollections"], mode={"skip": 2}, error_code=8)
    dev.recorded_finds()[-1]["filterJson"]        # canonical Extended JSON, field order kept

Module-level functions (load_fixture, reset, recorded_finds, fail_point, ...)
use a client on the default address. Run as a script for a few of them:
`python3 sandbox/client.py info|reset|recorded|load DB COLL FILE.json`.
"""

import itertools
import socket
import struct
import sys

import bson
from bson import json_util
from bson.codec_options import CodecOptions
from bson.son import SON

DB_PORT = 27117
OP_MSG = 2013
_REPLY_CODEC = CodecOptions(document_class=SON, tz_aware=True)
_ids = itertools.count(1)


class NotADevice(Exception):
    """Something answers on the port, but not with the wire protocol."""


class CommandFailed(Exception):
    def __init__(self, reply):
        super().__init__("%s (code %s)" % (reply.get("errmsg"), reply.get("code")))
        self.reply = reply
        self.code = reply.get("code")
        self.errmsg = reply.get("errmsg")


class DeviceClient:
    def __init__(self, host="127.0.0.1", port=DB_PORT, timeout_s=10.0):
        self.address = (host, port)
        self.timeout_s = timeout_s

    # -- wire ------------------------------------------------------------------

    def run(self, doc, db="admin"):
        """Sends one command document; returns the reply (SON), raises CommandFailed."""
        body = SON(doc)
        body["$db"] = db
        payload = struct.pack("<IB", 0, 0) + bson.encode(body)
        request_id = next(_ids)
        message = struct.pack("<iiii", 16 + len(payload), request_id, 0, OP_MSG) + payload
        with socket.create_connection(self.address, timeout=self.timeout_s) as sock:
            sock.sendall(message)
            header = _recv_exactly(sock, 16)
            length, _, response_to, opcode = struct.unpack("<iiii", header)
            if opcode != OP_MSG or response_to != request_id or not 21 <= length <= 64 << 20:
                raise NotADevice("unexpected reply header from %s:%d" % self.address)
            rest = _recv_exactly(sock, length - 16)
        reply = bson.decode(rest[5:], _REPLY_CODEC)
        if not reply.get("ok"):
            raise CommandFailed(reply)
        return reply

    def command(self, name, db="admin", **fields):
        return self.run(SON([(name, 1)] + list(fields.items())), db)

    # -- device set-up -----------------------------------------------------------

    def info(self):
        return self.command("sandboxInfo")

    def reset(self):
        """Back to the fixtures of sandbox/data: no fail point, default batch sizes, nothing recorded."""
        self.command("sandboxReset")

    def clear(self):
        """Removes every database: the server then lists none."""
        self.command("sandboxClear")

    def load_fixture(self, db, coll, docs=None, *, json_text=None, raw=None, replace=True):
        """Loads documents into db.coll (creating both), replacing what it held.

        docs: a list of documents (Python values, bson types) or an Extended
        JSON text; raw: concatenated BSON bytes, stored byte for byte (for
        documents a dict cannot hold, such as a field given twice). An empty
        list makes an empty collection. A document without _id gets one, first.
        """
        if isinstance(docs, str):
            docs, json_text = None, docs
        fields = SON([("db", db), ("coll", coll), ("replace", replace)])
        if raw is not None:
            fields["bson"] = bson.binary.Binary(raw)
        elif json_text is not None:
            fields["json"] = json_text
        else:
            fields["docs"] = list(docs or [])
        return self.run(SON([("sandboxLoad", 1)] + list(fields.items())))["count"]

    def drop(self, db, coll=None):
        fields = {"db": db} if coll is None else {"db": db, "coll": coll}
        return self.command("sandboxDrop", **fields)["dropped"]

    def set_sizes(self, sizes):
        """Sets sizeOnDisk per database ({name: bytes}); a database not there is added, empty."""
        self.command("sandboxSetSizes", sizes=SON(sizes))

    def configure(self, first_batch_size=None, batch_size=None):
        """Caps the documents per firstBatch / nextBatch (both 101 after a reset)."""
        fields = {}
        if first_batch_size is not None:
            fields["firstBatchSize"] = first_batch_size
        if batch_size is not None:
            fields["batchSize"] = batch_size
        return self.command("sandboxConfigure", **fields)

    # -- what clients sent ---------------------------------------------------------

    def recorded_finds(self, clear=False):
        """Every find since the last reset: db, collection, filter (SON, field order
        kept), filterJson (canonical Extended JSON: exact types and order) and command."""
        return list(self.command("sandboxRecorded", clear=clear)["finds"])

    def recorded_commands(self, clear=False):
        """Every non-control command since the last reset: db, command name, connection
        (and batchSize, for a getMore that asks for one)."""
        return list(self.command("sandboxRecorded", clear=clear)["commands"])

    # -- fail points -----------------------------------------------------------------

    def fail_point(self, commands, mode=None, error_code=None, errmsg=None,
                   close_connection=False, block_ms=None):
        """Makes the named commands fail: mode {"times": N} (default N=1), {"skip": N},
        {"skip": N, "times": M} or "alwaysOn"; with error_code (and errmsg) the command
        gets that error reply, with close_connection the connection is dropped unanswered."""
        if isinstance(commands, str):
            commands = [commands]
        data = SON([("failCommands", list(commands))])
        if error_code is not None:
            data["errorCode"] = error_code
        if errmsg is not None:
            data["errmsg"] = errmsg
        if close_connection:
            data["closeConnection"] = True
        if block_ms is not None:
            data["blockConnection"] = True
            data["blockTimeMS"] = block_ms
        self.run(SON([("configureFailPoint", "failCommand"),
                      ("mode", mode if mode is not None else {"times": 1}),
                      ("data", data)]))

    def fail_point_off(self):
        self.run(SON([("configureFailPoint", "failCommand"), ("mode", "off")]))


def _recv_exactly(sock, n):
    chunks = []
    while n:
        chunk = sock.recv(n)
        if not chunk:
            raise ConnectionError("connection closed by the sandbox database")
        chunks.append(chunk)
        n -= len(chunk)
    return b"".join(chunks)


_default = DeviceClient()
info = _default.info
reset = _default.reset
clear = _default.clear
load_fixture = _default.load_fixture
drop = _default.drop
set_sizes = _default.set_sizes
configure = _default.configure
recorded_finds = _default.recorded_finds
recorded_commands = _default.recorded_commands
fail_point = _default.fail_point
fail_point_off = _default.fail_point_off


def _main(argv):
    if len(argv) >= 2 and argv[1] in ("info", "reset", "recorded"):
        reply = {"info": info, "reset": lambda: reset() or {"ok": 1},
                 "recorded": lambda: {"finds": recorded_finds(), "commands": recorded_commands()}}[argv[1]]()
        print(json_util.dumps(reply, indent=2))
        return 0
    if len(argv) == 5 and argv[1] == "load":
        with open(argv[4], encoding="utf-8") as f:
            print(load_fixture(argv[2], argv[3], json_text=f.read()))
        return 0
    print(__doc__.split("\n\n")[-1].strip(), file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(_main(sys.argv))
