"""The device's database state and its commands.

`Device.run(db, cmd, conn)` answers one command document with the reply
document (never raising for command errors). Reply documents may hold
RawBSONDocument values, which are sent as stored.

The device plays one database version (versions.py); the control commands
of the tests (`sandbox*`, configureFailPoint) answer the same way at every
version, so that a test can set up a device whatever it plays.
"""

import collections
import datetime
import logging
import os
import threading
import time

import bson
from bson import json_util
from bson.int64 import Int64
from bson.objectid import ObjectId
from pymongo.errors import OperationFailure
from mongomock import filtering

from . import catalog as catalog_mod
from . import projection as projection_mod
from .cursors import CursorTable, take_batch
from .errors import CommandError, bad_value
from .failpoint import FailCommand
from . import versions

log = logging.getLogger("devicedb")

DEFAULT_FIRST_BATCH = 101
DEFAULT_BATCH = 101
MAX_RECORDED = 10000

_CANONICAL = json_util.JSONOptions(json_mode=json_util.JSONMode.CANONICAL)


def _in_utc(value):
    """A query's dates as the stored documents hold them, in UTC with the
    zone attached: requests are decoded without one, and Python refuses to
    compare the two kinds."""
    if isinstance(value, datetime.datetime) and value.tzinfo is None:
        return value.replace(tzinfo=datetime.timezone.utc)
    if isinstance(value, dict):
        return type(value)((key, _in_utc(item)) for key, item in value.items())
    if isinstance(value, list):
        return [_in_utc(item) for item in value]
    return value


def is_control(name):
    """A command of the tests' rather than of the device's database."""
    return name.startswith("sandbox") or name == "configureFailPoint"


class Connection:
    """Per-connection facts the commands need."""

    _next_id = 0
    _id_lock = threading.Lock()

    def __init__(self, peer):
        with Connection._id_lock:
            Connection._next_id += 1
            self.id = Connection._next_id
        self.peer = peer


class Device:
    def __init__(self, data_dir, state_dir=None, version=versions.DEFAULT):
        self.data_dir = data_dir
        self.state_dir = state_dir
        self.version = version
        self.facts = versions.facts(version)
        self.process_id = ObjectId()
        self.lock = threading.RLock()
        self.cursors = CursorTable()
        self.fail_command = FailCommand()
        self.started = time.time()
        self._reset_state()
        self.handlers = {
            "hello": self.hello, "isMaster": self.hello, "ismaster": self.hello,
            "ping": self.ping, "buildInfo": self.build_info, "buildinfo": self.build_info,
            "find": self.find, "getMore": self.get_more, "killCursors": self.kill_cursors,
            "listDatabases": self.list_databases, "listCollections": self.list_collections,
            "endSessions": self.ping, "configureFailPoint": self.configure_fail_point,
            "sandboxInfo": self.sandbox_info, "sandboxReset": self.sandbox_reset,
            "sandboxLoad": self.sandbox_load, "sandboxDrop": self.sandbox_drop,
            "sandboxClear": self.sandbox_clear, "sandboxSetSizes": self.sandbox_set_sizes,
            "sandboxConfigure": self.sandbox_configure, "sandboxRecorded": self.sandbox_recorded,
        }

    def _reset_state(self):
        with self.lock:
            self.catalog = catalog_mod.load_fixtures(self.data_dir)
            self.first_batch = DEFAULT_FIRST_BATCH
            self.batch = DEFAULT_BATCH
            self.finds = collections.deque(maxlen=MAX_RECORDED)
            self.commands = collections.deque(maxlen=MAX_RECORDED)
            self.cursors.clear()
            self.fail_command.reset()

    # -- dispatch -----------------------------------------------------------

    def run(self, db, cmd, conn):
        """Returns (reply document, close_connection_after)."""
        name = next(iter(cmd), "")
        handler = self.handlers.get(name) if self._knows(name) else None
        if not name.startswith("sandbox"):
            with self.lock:
                entry = {"db": db, "command": name, "connection": conn.id}
                if name == "getMore" and "batchSize" in cmd:
                    entry["batchSize"] = cmd["batchSize"]
                self.commands.append(entry)
        failure = None if name.startswith("sandbox") else self.fail_command.check(name)
        if failure:
            log.info("conn%d fail point hit by %s", conn.id, name)
            if failure.block_ms:
                time.sleep(failure.block_ms / 1000.0)
            if failure.close_connection:
                return None, True
            if failure.error:
                return failure.error.reply(self.facts.code_names), False
        if handler is None:
            error = CommandError(59, self.facts.unknown_command % name)
            return error.reply(self.facts.code_names), False
        try:
            return handler(db, cmd, conn), False
        except CommandError as err:
            return err.reply(self.facts.code_names), False

    def _knows(self, name):
        if is_control(name):
            return True
        if name == "hello" and not self.facts.hello:
            return False
        return self.facts.only_commands is None or name in self.facts.only_commands

    # -- handshake and trivial commands ------------------------------------

    def hello(self, db, cmd, conn):
        facts = self.facts
        values = {
            "ismaster": True,
            "topologyVersion": collections.OrderedDict([
                ("processId", self.process_id), ("counter", Int64(0))]),
            "maxBsonObjectSize": 16 * 1024 * 1024,
            "maxMessageSizeBytes": 48000000,
            "maxWriteBatchSize": facts.max_write_batch,
            "localTime": datetime.datetime.now(datetime.timezone.utc),
            "logicalSessionTimeoutMinutes": 30,
            "connectionId": conn.id,
            "minWireVersion": 0,
            "maxWireVersion": facts.wire,
            "readOnly": False,
            "ok": 1.0,
        }
        reply = collections.OrderedDict()
        if facts.hello and cmd.get("helloOk"):
            reply["helloOk"] = True
        for field in facts.greeting:
            if field == "ismaster" and next(iter(cmd)) == "hello":
                reply["isWritablePrimary"] = True
            else:
                reply[field] = values[field]
        return reply

    def ping(self, db, cmd, conn):
        return {"ok": 1.0}

    def build_info(self, db, cmd, conn):
        return collections.OrderedDict([
            ("version", self.facts.version), ("gitVersion", "0" * 40),
            ("modules", []), ("allocator", "tcmalloc"), ("javascriptEngine", "mozjs"),
            ("sysInfo", "deprecated"), ("versionArray", self.facts.version_array),
            ("bits", 64), ("debug", False), ("maxBsonObjectSize", 16 * 1024 * 1024),
            ("storageEngines", ["devnull", "ephemeralForTest", "wiredTiger"]),
            ("ok", 1.0),
        ])

    # -- reads -----------------------------------------------------------------

    def find(self, db, cmd, conn):
        coll_name = cmd["find"]
        if not isinstance(coll_name, str):
            raise CommandError(2, "collection name has invalid type %s" % type(coll_name).__name__)
        flt = cmd.get("filter", {})
        if not isinstance(flt, dict):
            raise CommandError(14, "BSON field 'FindCommandRequest.filter' is the wrong type, expected type 'object'")
        with self.lock:
            self.finds.append({"db": db, "collection": coll_name, "filter": flt,
                               "filterJson": json_util.dumps(flt, json_options=_CANONICAL),
                               "command": _without_session(cmd)})
            coll = self.catalog.collection(db, coll_name)
            docs = self._query(coll, cmd, flt) if coll else []
            first_batch = self.first_batch
        ns = "%s.%s" % (db, coll_name)
        limit = _positive(cmd.get("limit"))
        if limit is not None:
            docs = docs[:limit]
        batch_size = _non_negative(cmd.get("batchSize"), "batchSize")
        wanted = first_batch if batch_size is None else min(batch_size, first_batch)
        single = bool(cmd.get("singleBatch")) or (limit is not None and limit <= wanted)
        return self._cursor_reply(ns, docs, wanted, single, "firstBatch")

    def _query(self, coll, cmd, flt):
        flt = _in_utc(flt)
        options = {k: cmd.get(k) for k in ("sort", "projection", "skip")}
        keep = projection_mod.top_level_fields(options["projection"])
        try:
            if not options["sort"] and not options["skip"] and (keep or not options["projection"]):
                docs = coll.docs
                if flt:
                    decoded = coll.decoded()
                    docs = [raw for raw, doc in zip(coll.docs, decoded)
                            if filtering.filter_applies(flt, doc)]
                return [projection_mod.project(d, keep) for d in docs] if keep else docs
            cursor = coll.engine().find(flt, options["projection"] or None)
            if options["sort"]:
                cursor = cursor.sort(list(options["sort"].items()))
            if options["skip"]:
                cursor = cursor.skip(int(options["skip"]))
            return catalog_mod.encode_docs(list(cursor), add_id=False)
        except OperationFailure as err:
            raise CommandError(err.code or 2, str(err))
        except (NotImplementedError, ValueError, TypeError) as err:
            raise CommandError(2, str(err))

    def _cursor_reply(self, ns, docs, wanted, single, key):
        batch = take_batch(docs, 0, wanted)
        cursor_id = 0
        if not single and len(batch) < len(docs):
            cursor_id = self.cursors.open(ns, docs, len(batch)).id
        return collections.OrderedDict([
            ("cursor", collections.OrderedDict([
                (key, batch), ("id", Int64(cursor_id)), ("ns", ns)])),
            ("ok", 1.0)])

    def get_more(self, db, cmd, conn):
        cursor_id = cmd["getMore"]
        if not isinstance(cursor_id, int):
            raise CommandError(14, "BSON field 'getMore.getMore' is the wrong type, expected type 'long'")
        coll_name = cmd.get("collection")
        cursor = self.cursors.get(int(cursor_id))
        if cursor is None:
            raise CommandError(43, "cursor id %d not found" % cursor_id)
        ns = "%s.%s" % (db, coll_name)
        if ns != cursor.ns:
            raise CommandError(13, "Requested getMore on namespace '%s', but cursor belongs to a different namespace %s" % (ns, cursor.ns))
        batch_size = _positive(cmd.get("batchSize"))
        with self.lock:
            server_batch = self.batch
        wanted = server_batch if batch_size is None else min(batch_size, server_batch)
        batch = cursor.next_batch(wanted)
        next_id = cursor.id
        if cursor.exhausted:
            self.cursors.close(cursor.id)
            next_id = 0
        return collections.OrderedDict([
            ("cursor", collections.OrderedDict([
                ("nextBatch", batch), ("id", Int64(next_id)), ("ns", cursor.ns)])),
            ("ok", 1.0)])

    def kill_cursors(self, db, cmd, conn):
        killed, missing = [], []
        for cursor_id in cmd.get("cursors", []):
            (killed if self.cursors.close(int(cursor_id)) else missing).append(Int64(cursor_id))
        return collections.OrderedDict([
            ("cursorsKilled", killed), ("cursorsNotFound", missing),
            ("cursorsAlive", []), ("cursorsUnknown", []), ("ok", 1.0)])

    def list_databases(self, db, cmd, conn):
        if db != "admin":
            raise CommandError(13, "listDatabases may only be run against the admin database.")
        name_only = bool(cmd.get("nameOnly"))
        flt = cmd.get("filter") or {}
        entries, total = [], 0
        with self.lock:
            for database in self.catalog.databases.values():
                size = database.size_on_disk
                entry = collections.OrderedDict([("name", database.name)])
                if not name_only:
                    entry["sizeOnDisk"] = float(size)
                    entry["empty"] = size == 0
                if flt and not _applies(flt, entry):
                    continue
                total += size
                entries.append(entry)
        reply = collections.OrderedDict([("databases", entries)])
        if not name_only:
            reply["totalSize"] = float(total)
            reply["totalSizeMb"] = Int64(total // (1024 * 1024))
        reply["ok"] = 1.0
        return reply

    def list_collections(self, db, cmd, conn):
        # Servers before 4.0 know no nameOnly: they always send whole entries.
        name_only = self.facts.name_only and bool(cmd.get("nameOnly"))
        flt = cmd.get("filter") or {}
        batch_size = _non_negative((cmd.get("cursor") or {}).get("batchSize"), "batchSize")
        entries = []
        with self.lock:
            database = self.catalog.database(db)
            for coll in (database.collections.values() if database else []):
                entry = self._collection_entry(db, coll.name, name_only)
                if flt and not _applies(flt, entry):
                    continue
                entries.append(bson.raw_bson.RawBSONDocument(bson.encode(entry)))
            first_batch = self.first_batch
        wanted = first_batch if batch_size is None else min(batch_size, first_batch)
        return self._cursor_reply("%s.$cmd.listCollections" % db, entries, wanted, False, "firstBatch")

    def _collection_entry(self, db, name, name_only):
        if self.facts.collection_entry == "name+options":
            return collections.OrderedDict([("name", name), ("options", {})])
        entry = collections.OrderedDict([("name", name), ("type", "collection")])
        if not name_only:
            entry["options"] = {}
            entry["info"] = collections.OrderedDict([("readOnly", False)])
            entry["idIndex"] = collections.OrderedDict([
                ("v", 2), ("key", {"_id": 1}), ("name", "_id_")])
            if self.facts.index_ns:
                entry["idIndex"]["ns"] = "%s.%s" % (db, name)
        return entry

    def configure_fail_point(self, db, cmd, conn):
        if db != "admin":
            raise CommandError(13, "configureFailPoint may only be run against the admin database.")
        if cmd["configureFailPoint"] != "failCommand":
            raise bad_value("unknown fail point: %s" % cmd["configureFailPoint"])
        count = self.fail_command.configure(cmd)
        log.info("fail point failCommand set: mode=%r data=%r", cmd.get("mode"), cmd.get("data"))
        return {"count": count, "ok": 1.0}

    # -- control commands for tests ------------------------------------------

    def sandbox_info(self, db, cmd, conn):
        with self.lock:
            return collections.OrderedDict([
                ("sandbox", True), ("pid", os.getpid()), ("mongoVersion", self.version),
                ("stateDir", self.state_dir or ""), ("dataDir", self.data_dir),
                ("databases", list(self.catalog.databases)),
                ("openCursors", len(self.cursors)),
                ("firstBatchSize", self.first_batch), ("batchSize", self.batch),
                ("ok", 1.0)])

    def sandbox_reset(self, db, cmd, conn):
        self._reset_state()
        log.info("reset to the fixtures under %s", self.data_dir)
        return {"ok": 1.0}

    def sandbox_load(self, db, cmd, conn):
        db_name, coll_name = cmd.get("db"), cmd.get("coll")
        if not isinstance(db_name, str) or not isinstance(coll_name, str) or not db_name or not coll_name:
            raise bad_value("sandboxLoad needs 'db' and 'coll' names")
        try:
            if "bson" in cmd:
                raw = catalog_mod.split_bson(bytes(cmd["bson"]))
            elif "json" in cmd:
                raw = catalog_mod.encode_docs(catalog_mod.parse_extended_json(cmd["json"]))
            else:
                raw = catalog_mod.encode_docs(list(cmd.get("docs", [])))
        except (ValueError, TypeError, bson.errors.BSONError) as err:
            raise bad_value("sandboxLoad: %s" % err)
        with self.lock:
            coll = self.catalog.load(db_name, coll_name, raw, replace=cmd.get("replace", True))
            count = len(coll.docs)
        log.info("loaded %d documents into %s.%s", len(raw), db_name, coll_name)
        return {"loaded": len(raw), "count": count, "ok": 1.0}

    def sandbox_drop(self, db, cmd, conn):
        with self.lock:
            dropped = self.catalog.drop(cmd.get("db"), cmd.get("coll"))
        return {"dropped": dropped, "ok": 1.0}

    def sandbox_clear(self, db, cmd, conn):
        with self.lock:
            self.catalog = catalog_mod.Catalog()
        return {"ok": 1.0}

    def sandbox_set_sizes(self, db, cmd, conn):
        sizes = cmd.get("sizes")
        if not isinstance(sizes, dict):
            raise bad_value("sandboxSetSizes needs 'sizes': {database: bytes}")
        with self.lock:
            for name, size in sizes.items():
                self.catalog.database(name, create=True).size_on_disk = int(size)
        return {"ok": 1.0}

    def sandbox_configure(self, db, cmd, conn):
        with self.lock:
            if "firstBatchSize" in cmd:
                self.first_batch = _at_least_one(cmd["firstBatchSize"], "firstBatchSize")
            if "batchSize" in cmd:
                self.batch = _at_least_one(cmd["batchSize"], "batchSize")
            return {"firstBatchSize": self.first_batch, "batchSize": self.batch, "ok": 1.0}

    def sandbox_recorded(self, db, cmd, conn):
        with self.lock:
            reply = collections.OrderedDict([
                ("finds", list(self.finds)), ("commands", list(self.commands)), ("ok", 1.0)])
            if cmd.get("clear"):
                self.finds.clear()
                self.commands.clear()
        return reply


def _applies(flt, doc):
    try:
        return filtering.filter_applies(flt, doc)
    except (OperationFailure, NotImplementedError, ValueError, TypeError) as err:
        raise CommandError(2, str(err))


def _without_session(cmd):
    return collections.OrderedDict((k, v) for k, v in cmd.items() if k not in ("lsid", "$clusterTime"))


def _positive(value):
    if value is None or value == 0:
        return None
    if not isinstance(value, (int, float)) or value < 0:
        raise bad_value("expected a non-negative number, got %r" % (value,))
    return int(value)


def _non_negative(value, field):
    if value is None:
        return None
    if not isinstance(value, (int, float)) or value < 0:
        raise bad_value("BatchSize value must be non-negative, but received: %r" % (value,))
    return int(value)


def _at_least_one(value, field):
    if not isinstance(value, int) or value < 1:
        raise bad_value("%s must be a positive integer" % field)
    return value
