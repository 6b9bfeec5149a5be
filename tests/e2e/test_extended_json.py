"""`dump --ejson canonical|relaxed [--lines]` against the sandbox device: stored
documents of every BSON type and their edge values, written by hand byte by
byte, come back as Extended JSON v2 that pymongo's json_util reads back into
the same bytes (canonical) or the same values (relaxed). Where pymongo cannot
hold a value, the text is compared whole with the one written out by hand
from the Extended JSON rules."""

import collections
import datetime
import math
import struct
import sys

import bson
from bson import json_util
from bson.binary import UuidRepresentation
from bson.codec_options import CodecOptions
from bson.decimal128 import Decimal128

from sandbox import device  # noqa: F401 (fixture)
from test_data_commands import lanscry, workdir  # noqa: F401 (fixture)

# --- BSON, byte by byte ----------------------------------------------------------------
# Each value is (type byte, value bytes); documents are built from (key, value)
# pairs, keys as text or as raw bytes. pymongo cannot write all of these (dates
# past 9999, unsorted regex options, database pointers, symbols, undefined,
# duplicate keys, bytes that are not UTF-8), and the bytes must be exactly as a
# server would store them.


def _key(key):
    return key if isinstance(key, bytes) else key.encode("utf-8")


def document(*members):
    body = b"".join(bytes([kind]) + _key(key) + b"\x00" + value
                    for key, (kind, value) in members)
    return struct.pack("<i", len(body) + 5) + body + b"\x00"


def _string(text):
    data = _key(text)
    return struct.pack("<i", len(data) + 1) + data + b"\x00"


def double(value):
    return 0x01, struct.pack("<d", value)


def string(text):
    return 0x02, _string(text)


def sub(*members):
    return 0x03, document(*members)


def array(*values):
    return 0x04, document(*((str(i), value) for i, value in enumerate(values)))


def binary(subtype, data):
    if subtype == 2:  # the old binary subtype repeats the length inside
        data = struct.pack("<i", len(data)) + data
    return 0x05, struct.pack("<iB", len(data), subtype) + data


def undefined():
    return 0x06, b""


def oid(hex_text):
    return 0x07, bytes.fromhex(hex_text)


def boolean(value):
    return 0x08, bytes([value])


def date(ms):
    return 0x09, struct.pack("<q", ms)


def null():
    return 0x0A, b""


def regex(pattern, options):
    return 0x0B, _key(pattern) + b"\x00" + _key(options) + b"\x00"


def dbpointer(namespace, hex_text):
    return 0x0C, _string(namespace) + bytes.fromhex(hex_text)


def code(text):
    return 0x0D, _string(text)


def symbol(text):
    return 0x0E, _string(text)


def code_with_scope(text, scope):
    value = _string(text) + scope
    return 0x0F, struct.pack("<i", len(value) + 4) + value


def int32(value):
    return 0x10, struct.pack("<i", value)


def timestamp(seconds, increment):
    return 0x11, struct.pack("<II", increment, seconds)


def int64(value):
    return 0x12, struct.pack("<q", value)


def decimal(text):
    return 0x13, Decimal128(text).bid


def min_key():
    return 0xFF, b""


def max_key():
    return 0x7F, b""


def nested(levels):
    """{"a": {"a": ... {}}}, `levels` documents in all."""
    value = sub()
    for _ in range(levels - 1):
        value = sub(("a", value))
    return value


OID = "5f1e2d3c4b5a697887766550"
NAN = float("nan")
INF = float("inf")

# --- fixtures ------------------------------------------------------------------------

# Documents pymongo holds whole: read back from canonical Extended JSON and
# encoded again, they give the stored bytes. Every _id comes first, as pymongo
# writes it.
ROUND_TRIP = [
    document(("_id", int32(1)),
             ("i32min", int32(-2 ** 31)), ("i32max", int32(2 ** 31 - 1)), ("i32", int32(0)),
             ("i64min", int64(-2 ** 63)), ("i64max", int64(2 ** 63 - 1)), ("i64", int64(5)),
             ("one", double(1.0)), ("negzero", double(-0.0)), ("tenth", double(0.1)),
             ("huge", double(1e21)), ("below", double(123456789012345678901.0)),
             ("tiny", double(5e-324)), ("small", double(1.5e-7)), ("micro", double(1e-6)),
             ("max", double(-sys.float_info.max)),
             ("nan", double(NAN)), ("inf", double(INF)), ("ninf", double(-INF)),
             ("dec", decimal("-1.250E+11")), ("decnan", decimal("NaN")),
             ("decsmall", decimal("0.0001"))),
    document(("_id", int32(2)),
             ("text", string("h\u00e9<l&o>\t\"\\\x01/")), ("empty", string("")),
             ("separators", string("\u2028\u2029")), ("csi", string("\u009b\u202e\x7f")),
             ("astral", string("\U0001F600")), ("\u00e9 <&>", null())),
    document(("_id", oid("61a0c3e2f1b2a39c4d5e00ff")),
             ("epoch", date(0)), ("before", date(-1)), ("ms", date(951782400120)),
             ("few", date(951782400007)), ("last", date(253402300799999)),
             ("first", date(-62135596800000))),
    document(("_id", int32(4)),
             ("bin", binary(0, b"\xff\xfe\x00\x01")), ("uuid", binary(4, bytes(range(16)))),
             ("user", binary(0x80, b"abc")), ("nothing", binary(0, b"")),
             ("old", binary(2, b"ab")),
             ("id", oid(OID)), ("t", boolean(True)), ("f", boolean(False)), ("n", null()),
             ("re", regex("^a<b$", "ims")), ("ts", timestamp(4294967295, 7)),
             ("min", min_key()), ("max", max_key()), ("code", code("a && b")),
             ("scoped", code_with_scope("return x;", document(("y", int64(2)),
                                                               ("x", array(boolean(False)))))),
             ("emptyscope", code_with_scope("f()", document()))),
    document(("_id", int32(5)),
             ("b", int32(1)), ("a", sub(("z", boolean(True)), ("y", boolean(False)))),
             ("list", array(sub(("a", array(sub(("b", int32(1))), sub()))), array())),
             ("emptydoc", sub()), ("emptylist", array())),
    # 100 levels, counting the document: as deep as a server stores.
    document(("_id", int32(6)), ("deep", nested(99))),
    document(),
]

# Documents pymongo cannot hold whole, each with its canonical line written
# out by hand: undefined reads back as None, a symbol as a text and a database
# pointer as a DBRef document; dates past 9999 (and before year 1) overflow
# Python's datetime; a dict keeps one member of a key stored twice; regex
# options come back sorted; bytes that are not UTF-8 are written as U+FFFD.
TEXT_ONLY = [
    (document(("_id", int32(101)), ("u", undefined()), ("s", symbol("sym")),
              ("p", dbpointer("site.things", OID))),
     '{"_id":{"$numberInt":"101"},"u":{"$undefined":true},"s":{"$symbol":"sym"},'
     '"p":{"$dbPointer":{"$ref":"site.things","$id":{"$oid":"5f1e2d3c4b5a697887766550"}}}}'),
    (document(("_id", int32(102)), ("y10000", date(253402300800000)),
              ("latest", date(2 ** 63 - 1)), ("earliest", date(-2 ** 63))),
     '{"_id":{"$numberInt":"102"},"y10000":{"$date":{"$numberLong":"253402300800000"}},'
     '"latest":{"$date":{"$numberLong":"9223372036854775807"}},'
     '"earliest":{"$date":{"$numberLong":"-9223372036854775808"}}}'),
    (document(("_id", int32(103)), ("b", int32(1)), ("a", int32(2)), ("b", string("again"))),
     '{"_id":{"$numberInt":"103"},"b":{"$numberInt":"1"},"a":{"$numberInt":"2"},"b":"again"}'),
    (document(("_id", int32(104)), (b"k\xff", string(b"a\xff\xe2\x82"))),
     '{"_id":{"$numberInt":"104"},"k\ufffd":"a\ufffd\ufffd\ufffd"}'),
    (document(("_id", int32(105)), ("re", regex("^a<b$", "xsmi"))),
     '{"_id":{"$numberInt":"105"},'
     '"re":{"$regularExpression":{"pattern":"^a\\u003cb$","options":"xsmi"}}}'),
]

# The first of TEXT_ONLY as an array, laid out by hand.
TEXT_ONLY_ARRAY = """[
  {
    "_id": {
      "$numberInt": "101"
    },
    "u": {
      "$undefined": true
    },
    "s": {
      "$symbol": "sym"
    },
    "p": {
      "$dbPointer": {
        "$ref": "site.things",
        "$id": {
          "$oid": "5f1e2d3c4b5a697887766550"
        }
      }
    }
  }
]
"""

# Numbers and dates, which relaxed mode writes in their plain forms where
# they keep their values.
RELAXED = [
    document(("_id", int32(1)), ("i32", int32(-2 ** 31)), ("i64", int64(2 ** 63 - 1)),
             ("one", double(1.0)), ("negzero", double(-0.0)), ("huge", double(1e21)),
             ("tiny", double(5e-324)), ("nan", double(NAN)), ("ninf", double(-INF)),
             ("epoch", date(0)), ("ms", date(951782400120)), ("last", date(253402300799999)),
             ("before", date(-1))),
    document(("_id", int64(-5)), ("tenth", double(0.1)), ("below", double(123456789012345678901.0)),
             ("small", double(1.5e-7)), ("few", date(951782400007)),
             ("list", array(int32(1), int64(2), double(3.0), sub(("d", date(86400000))))),
             ("i64min", int64(-2 ** 63)), ("max", double(sys.float_info.max))),
]

RELAXED_FIRST_LINE = (
    '{"_id":1,"i32":-2147483648,"i64":9223372036854775807,"one":1.0,"negzero":-0.0,'
    '"huge":1e+21,"tiny":5e-324,"nan":{"$numberDouble":"NaN"},'
    '"ninf":{"$numberDouble":"-Infinity"},"epoch":{"$date":"1970-01-01T00:00:00Z"},'
    '"ms":{"$date":"2000-02-29T00:00:00.120Z"},"last":{"$date":"9999-12-31T23:59:59.999Z"},'
    '"before":{"$date":{"$numberLong":"-1"}}}')

CANONICAL = json_util.JSONOptions(json_mode=json_util.JSONMode.CANONICAL,
                                  document_class=collections.OrderedDict, tz_aware=True,
                                  uuid_representation=UuidRepresentation.UNSPECIFIED)
RELAXED_JSON = json_util.JSONOptions(json_mode=json_util.JSONMode.RELAXED,
                                     document_class=collections.OrderedDict, tz_aware=True,
                                     uuid_representation=UuidRepresentation.UNSPECIFIED)
STORED = CodecOptions(document_class=collections.OrderedDict, tz_aware=True,
                      uuid_representation=UuidRepresentation.UNSPECIFIED)


def read_back(text):
    """Canonical Extended JSON read by pymongo and encoded again as BSON."""
    return bson.encode(json_util.loads(text, json_options=CANONICAL), codec_options=CANONICAL)


def lines_of(out):
    """The JSON lines of an output, each ended by a line feed."""
    assert out.endswith("\n"), out[-200:]
    return out[:-1].split("\n") if out else []


def same_value(read, stored):
    """Equal values, doubles kept apart from integers (NaN equal to NaN, the
    sign of zero counted)."""
    if isinstance(stored, float) or isinstance(read, float):
        if not (isinstance(stored, float) and isinstance(read, float)):
            return False
        if math.isnan(stored):
            return math.isnan(read)
        return read == stored and math.copysign(1, read) == math.copysign(1, stored)
    if isinstance(stored, dict):
        return (isinstance(read, dict) and list(read) == list(stored)
                and all(same_value(read[k], stored[k]) for k in stored))
    if isinstance(stored, list):
        return (isinstance(read, list) and len(read) == len(stored)
                and all(same_value(r, s) for r, s in zip(read, stored)))
    if isinstance(stored, datetime.datetime):
        return isinstance(read, datetime.datetime) and read == stored
    return type(read) in (type(stored), int) and read == stored


# --- tests ---------------------------------------------------------------------------


def test_canonical_lines_read_back_as_stored(device, workdir):
    device.load_fixture("lab", "kinds", raw=b"".join(ROUND_TRIP + [d for d, _ in TEXT_ONLY]))
    outcome = lanscry(workdir, "dump", "--ejson", "canonical", "--lines", "lab", "kinds")
    assert (outcome.status, outcome.err) == (0, "")
    lines = lines_of(outcome.out)
    assert len(lines) == len(ROUND_TRIP) + len(TEXT_ONLY)
    for line, stored in zip(lines, ROUND_TRIP):
        assert read_back(line) == stored, line
    assert lines[len(ROUND_TRIP):] == [text for _, text in TEXT_ONLY]


def test_canonical_array_reads_back_as_stored(device, workdir):
    device.load_fixture("lab", "kinds", raw=b"".join(ROUND_TRIP))
    outcome = lanscry(workdir, "dump", "--ejson", "canonical", "lab", "kinds")
    assert (outcome.status, outcome.err) == (0, "")
    assert outcome.out.startswith("[\n  {\n    \"_id\": {\n      \"$numberInt\": \"1\"\n    },\n")
    assert outcome.out.endswith("\n  {}\n]\n")
    documents = json_util.loads(outcome.out, json_options=CANONICAL)
    assert [bson.encode(d, codec_options=CANONICAL) for d in documents] == ROUND_TRIP


def test_canonical_array_layout(device, workdir):
    device.load_fixture("lab", "kinds", raw=TEXT_ONLY[0][0])
    outcome = lanscry(workdir, "dump", "--ejson", "canonical", "lab", "kinds")
    assert (outcome.status, outcome.out, outcome.err) == (0, TEXT_ONLY_ARRAY, "")


def test_relaxed_reads_back_as_the_same_values(device, workdir):
    device.load_fixture("lab", "numbers", raw=b"".join(RELAXED))
    stored = [bson.decode(d, codec_options=STORED) for d in RELAXED]
    lines = lanscry(workdir, "dump", "--ejson", "relaxed", "--lines", "lab", "numbers")
    array = lanscry(workdir, "dump", "--ejson", "relaxed", "lab", "numbers")
    assert (lines.status, lines.err, array.status, array.err) == (0, "", 0, "")
    assert lines_of(lines.out)[0] == RELAXED_FIRST_LINE
    read = [json_util.loads(line, json_options=RELAXED_JSON) for line in lines_of(lines.out)]
    assert same_value(read, stored), read
    read = json_util.loads(array.out, json_options=RELAXED_JSON)
    assert same_value(read, stored), read


def test_relaxed_lines_to_file(device, workdir):
    device.load_fixture("lab", "numbers", raw=RELAXED[0])
    outcome = lanscry(workdir, "dump", "--ejson", "relaxed", "--lines", "-o", "out.jsonl",
                      "lab", "numbers")
    assert (outcome.status, outcome.out, outcome.err) == (0, "", "")
    assert (workdir / "out.jsonl").read_text() == RELAXED_FIRST_LINE + "\n"


def test_empty_collection(device, workdir):
    device.load_fixture("lab", "empty", [])
    lines = lanscry(workdir, "dump", "--ejson", "canonical", "--lines", "lab", "empty")
    array = lanscry(workdir, "dump", "--ejson", "relaxed", "lab", "empty")
    assert (lines.status, lines.out, lines.err) == (0, "", "")
    assert (array.status, array.out, array.err) == (0, "[]\n", "")
