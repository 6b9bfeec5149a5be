"""The device's databases and collections, held as pre-encoded BSON.

Every document is encoded once when it is loaded; unfiltered reads hand the
stored bytes out unchanged. Decoded copies (for filters) and a mongomock
collection (for sort, skip, limit and projection) are built only when a
query first needs them, and dropped whenever the collection changes.
"""

import collections
import json
import os
import struct

import bson
import mongomock
from bson import json_util
from bson.codec_options import CodecOptions
from bson.objectid import ObjectId
from bson.raw_bson import RawBSONDocument

# Stored texts that are not UTF-8 are matched as their replacement characters
# rather than ending the command.
_DECODE = CodecOptions(document_class=dict, tz_aware=True, unicode_decode_error_handler="replace")
_JSON = json_util.JSONOptions(json_mode=json_util.JSONMode.CANONICAL,
                              document_class=collections.OrderedDict,
                              tz_aware=True)


class Collection:
    def __init__(self, name):
        self.name = name
        self.docs = []  # RawBSONDocument, insertion order
        self._decoded = None
        self._engine = None

    def replace(self, raw_docs):
        self.docs = raw_docs
        self._decoded = None
        self._engine = None

    def decoded(self):
        if self._decoded is None:
            self._decoded = [bson.decode(d.raw, _DECODE) for d in self.docs]
        return self._decoded

    def engine(self):
        """A mongomock collection with the same documents, in the same order."""
        if self._engine is None:
            coll = mongomock.MongoClient().db[self.name]
            docs = self.decoded()
            if docs:
                coll.insert_many([dict(d) for d in docs])
            self._engine = coll
        return self._engine


class Database:
    def __init__(self, name, size_on_disk=0):
        self.name = name
        self.size_on_disk = size_on_disk
        self.collections = collections.OrderedDict()

    def collection(self, name, create=False):
        coll = self.collections.get(name)
        if coll is None and create:
            coll = self.collections[name] = Collection(name)
        return coll


def encode_docs(docs, add_id=True):
    """Encodes documents as stored by the server: `_id` first when it had to be
    added (add_id=False for query results, which a projection may leave without)."""
    out = []
    for doc in docs:
        if not isinstance(doc, dict):
            raise TypeError("documents must be objects, got %r" % (doc,))
        if add_id and "_id" not in doc:
            doc = collections.OrderedDict([("_id", ObjectId())] + list(doc.items()))
        out.append(RawBSONDocument(bson.encode(doc)))
    return out


def split_bson(data):
    """Splits concatenated BSON documents, keeping each one's bytes verbatim."""
    out, pos = [], 0
    while pos < len(data):
        if len(data) - pos < 5:
            raise ValueError("truncated BSON document at byte %d" % pos)
        (size,) = struct.unpack_from("<i", data, pos)
        if size < 5 or pos + size > len(data) or data[pos + size - 1] != 0:
            raise ValueError("bad BSON document length at byte %d" % pos)
        out.append(RawBSONDocument(bytes(data[pos:pos + size])))
        pos += size
    return out


def parse_extended_json(text):
    """Parses an Extended JSON array (or one object) into documents, keeping field order."""
    value = json_util.loads(text, json_options=_JSON)
    if isinstance(value, dict):
        return [value]
    if not isinstance(value, list):
        raise ValueError("Extended JSON fixture must be an array of objects")
    return value


class Catalog:
    """Databases in the order the server lists them."""

    def __init__(self):
        self.databases = collections.OrderedDict()

    def database(self, name, create=False):
        db = self.databases.get(name)
        if db is None and create:
            db = self.databases[name] = Database(name)
        return db

    def collection(self, db_name, coll_name):
        db = self.databases.get(db_name)
        return db.collection(coll_name) if db else None

    def load(self, db_name, coll_name, raw_docs, replace=True):
        coll = self.database(db_name, create=True).collection(coll_name, create=True)
        coll.replace(raw_docs if replace else coll.docs + raw_docs)
        return coll

    def drop(self, db_name, coll_name=None):
        db = self.databases.get(db_name)
        if db is None:
            return False
        if coll_name is None:
            del self.databases[db_name]
            return True
        return db.collections.pop(coll_name, None) is not None


def load_fixtures(data_dir):
    """Builds a catalog from `catalog.json` and `<db>/<collection>.json` under data_dir.

    catalog.json lists the databases in server order with their sizeOnDisk and
    collections; a collection without a file is present and empty.
    """
    catalog = Catalog()
    with open(os.path.join(data_dir, "catalog.json"), encoding="utf-8") as f:
        entries = json.load(f, object_pairs_hook=collections.OrderedDict)
    for entry in entries:
        db = catalog.database(entry["name"], create=True)
        db.size_on_disk = int(entry.get("sizeOnDisk", 0))
        for coll_name in entry.get("collections", []):
            path = os.path.join(data_dir, db.name, coll_name + ".json")
            docs = []
            if os.path.exists(path):
                with open(path, encoding="utf-8") as f:
                    docs = encode_docs(parse_extended_json(f.read()))
            db.collection(coll_name, create=True).replace(docs)
    return catalog
