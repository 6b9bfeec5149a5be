"""What a find selects, worked out on stored records for the replay server.

matcher(filter) gives a test of a record's BSON bytes, projector(projection)
a function from a record's bytes to the projected record's bytes. Both
handle only the simple forms a benchmark sends (replay.py's docstring lists
them) and raise Unsupported for anything else: answering a query it cannot
evaluate with some other set of records would measure the wrong thing.
"""

import datetime
import operator
import pathlib
import struct
import sys

import bson
from bson.objectid import ObjectId

# The sandbox's projection on stored bytes: the same elements, byte for
# byte, that the sandbox database sends for the same projection.
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "sandbox"))
from devicedb import projection as stored  # noqa: E402


class Unsupported(ValueError):
    """A filter or projection this module does not evaluate."""


# A field the record does not have: equal to null, as on a server.
_MISSING = object()

_ORDERED = {"$gt": operator.gt, "$gte": operator.ge, "$lt": operator.lt, "$lte": operator.le}


def _kind(value):
    """The kind of values a value compares with, or None (arrays,
    documents, binary data and the rarer types)."""
    if value is None or value is _MISSING:
        return "null"
    if isinstance(value, bool):
        return "bool"
    if isinstance(value, (int, float)):  # int32, int64 (an int) and double
        return "number"
    if isinstance(value, str):
        return "string"
    if isinstance(value, ObjectId):
        return "objectid"
    if isinstance(value, datetime.datetime):
        return "date"
    return None


def _operand(value):
    if _kind(value) is None:
        raise Unsupported("cannot compare with %r" % (value,))
    return value


def _equal(value, operand):
    kind = _kind(value)
    return kind is not None and kind == _kind(operand) and (kind == "null" or value == operand)


def _ordered(compare, value, operand):
    kind = _kind(value)
    if kind is None or kind != _kind(operand):
        return False
    if kind == "null":  # null is as large as null and nothing else
        return compare in (operator.ge, operator.le)
    return compare(value, operand)


def _test(name, operand):
    """A test of a field's value by one query operator."""
    if name == "$exists":
        present = bool(operand)
        return lambda value: (value is not _MISSING) == present
    if name in ("$in", "$nin"):
        if not isinstance(operand, list):
            raise Unsupported("%s needs an array" % name)
        choices = [_operand(o) for o in operand]
        found = lambda value: any(_equal(value, o) for o in choices)  # noqa: E731
        return found if name == "$in" else (lambda value: not found(value))
    if name == "$eq":
        operand = _operand(operand)
        return lambda value: _equal(value, operand)
    if name == "$ne":
        operand = _operand(operand)
        return lambda value: not _equal(value, operand)
    if name in _ORDERED:
        compare, operand = _ORDERED[name], _operand(operand)
        return lambda value: _ordered(compare, value, operand)
    raise Unsupported("operator %s" % name)


def _field_tests(field, condition):
    if "." in field or field.startswith("$"):
        raise Unsupported("%s: only top-level field names" % field)
    if isinstance(condition, dict) and condition and all(k.startswith("$") for k in condition):
        return [_test(name, operand) for name, operand in condition.items()]
    return [_test("$eq", condition)]


def _values(raw, fields):
    """The values of the named top-level fields of a record (bytes); only
    their elements are decoded."""
    values = {}
    for key, element in stored.elements(raw):
        if key in fields:
            values.update(bson.decode(struct.pack("<i", len(element) + 5) + element + b"\x00"))
            if len(values) == len(fields):
                break
    return values


def matcher(flt):
    """A test of a record's bytes for the filter (a decoded document), or
    None when the filter selects every record."""
    if not flt:
        return None
    tests = {field: _field_tests(field, condition) for field, condition in flt.items()}

    def matches(raw):
        values = _values(raw, tests)
        return all(test(values.get(field, _MISSING))
                   for field, field_tests in tests.items() for test in field_tests)
    return matches


def projector(projection):
    """A function from a record's bytes to the bytes of its projection: its
    elements of the named fields, as stored and in stored order."""
    keep = stored.top_level_fields(projection)
    if not keep:  # none, or only `_id: 0`, which keeps everything else
        raise Unsupported("only inclusions of top-level field names")

    def project(raw):
        body = b"".join(element for key, element in stored.elements(raw) if key in keep)
        return struct.pack("<i", len(body) + 5) + body + b"\x00"
    return project
