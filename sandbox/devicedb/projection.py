"""Projections done on stored bytes, as the server does them.

A find that names the top-level fields it wants gets each document's stored
elements of those fields, byte for byte, in stored order: no decoding, so
values Python cannot represent (invalid UTF-8, dates past year 9999) come
back exactly as stored. Other projections go through the query engine.
"""

import struct

from bson.raw_bson import RawBSONDocument

# Bytes after the key of an element of each fixed-size type.
_FIXED = {0x01: 8, 0x06: 0, 0x07: 12, 0x08: 1, 0x09: 8, 0x0A: 0, 0x10: 4, 0x11: 8,
          0x12: 8, 0x13: 16, 0x7F: 0, 0xFF: 0}


def _value_size(data, pos, kind):
    if kind in _FIXED:
        return _FIXED[kind]
    (length,) = struct.unpack_from("<i", data, pos)
    if kind in (0x02, 0x0D, 0x0E):  # string, code, symbol
        return 4 + length
    if kind in (0x03, 0x04, 0x0F):  # document, array, code with scope
        return length
    if kind == 0x05:  # binary: length, subtype, bytes
        return 4 + 1 + length
    if kind == 0x0C:  # DBPointer: string, ObjectId
        return 4 + length + 12
    if kind == 0x0B:  # regular expression: two C strings
        end = data.index(b"\x00", pos)
        return data.index(b"\x00", end + 1) + 1 - pos
    raise ValueError("unknown BSON type 0x%02x" % kind)


def elements(raw):
    """(key, element bytes) of each top-level element, in stored order."""
    pos = 4
    while raw[pos] != 0:
        start = pos
        kind = raw[pos]
        key_end = raw.index(b"\x00", pos + 1)
        pos = key_end + 1 + _value_size(raw, key_end + 1, kind)
        yield raw[start + 1:key_end].decode("utf-8", "surrogateescape"), raw[start:pos]


def top_level_fields(projection):
    """The fields an inclusion projection of top-level names keeps, or None."""
    if not projection:
        return None
    keep = set()
    id_wanted = True
    for key, value in projection.items():
        if "." in key or key.startswith("$") or isinstance(value, (dict, list, str)):
            return None
        if key == "_id" and not value:
            id_wanted = False
        elif not value:
            return None
        else:
            keep.add(key)
    if id_wanted:
        keep.add("_id")
    return keep


def project(raw_doc, keep):
    """The document with only the elements whose keys are in keep."""
    raw = raw_doc.raw
    body = b"".join(element for key, element in elements(raw) if key in keep)
    return RawBSONDocument(struct.pack("<i", len(body) + 5) + body + b"\x00")
