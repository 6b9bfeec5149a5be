"""The data commands against the sandbox device: clients, devices, dump and
list, their output destination and their failures. Every expected text is
written out by hand from the rules of the tables, the JSON export and the
tree list."""

import datetime
import errno
import json
import os
import pathlib
import subprocess
import tempfile

import bson
import pytest
from bson.int64 import Int64
from bson.son import SON

from conftest import BINARY, Outcome
from sandbox import USER, device, sandbox_env, ssh_port  # noqa: F401 (fixture)
from test_command_line import DUMP_USAGE, later_error, runtime_error


@pytest.fixture
def workdir():
    with tempfile.TemporaryDirectory(prefix="lanscry-data-") as path:
        yield pathlib.Path(path)


def lanscry(workdir, *args, umask=None, stdout=subprocess.PIPE, env=None):
    def set_umask():
        if umask is not None:
            os.umask(umask)
    completed = subprocess.run([BINARY, *args], env=sandbox_env() if env is None else env,
                               cwd=workdir,
                               stdin=subprocess.DEVNULL, stdout=stdout, stderr=subprocess.PIPE,
                               preexec_fn=set_umask, timeout=60)
    if completed.stdout is None:
        completed.stdout = b""
    return Outcome(completed)


def address():
    return "%s@127.0.0.1:%d" % (USER, ssh_port())


def raw_bson(*documents):
    return b"".join(bson.encode(SON(d)) for d in documents)


# --- clients: filters, ordering, "-" cells -------------------------------------------

USERS = [
    {"_id": 1, "fixed_ip": "10.0.0.10", "name": "ten", "hostname": "h10", "mac": "m1",
     "use_fixedip": True},
    {"_id": 2, "fixed_ip": "10.0.0.9", "name": "nine", "mac": "m2", "use_fixedip": True},
    {"_id": 3, "name": "none", "hostname": "hn", "mac": "m3"},
    {"_id": 4, "fixed_ip": "router.lan", "name": "host", "hostname": "hr", "mac": "m4",
     "use_fixedip": False},
    {"_id": 5, "fixed_ip": "2001:db8::1", "name": "v6", "hostname": "h6", "mac": "m5",
     "use_fixedip": "true"},
    {"_id": 6, "fixed_ip": "::1", "name": "lo6", "hostname": "hl", "mac": "m6",
     "use_fixedip": True},
    {"_id": 7, "fixed_ip": "010.0.0.1", "name": "zero", "hostname": "hz", "mac": "m7",
     "use_fixedip": True},
]

ALL_CLIENTS = """\
+-------------+------+----------+-----+
| FIXED_IP    | NAME | HOSTNAME | MAC |
+-------------+------+----------+-----+
| router.lan  | host | hr       | m4  |
| 010.0.0.1   | zero | hz       | m7  |
| ::1         | lo6  | hl       | m6  |
| 10.0.0.9    | nine | -        | m2  |
| 10.0.0.10   | ten  | h10      | m1  |
| -           | none | hn       | m3  |
| 2001:db8::1 | v6   | h6       | m5  |
+-------------+------+----------+-----+
"""

FIXED_CLIENTS = """\
+-----------+------+----------+-----+
| FIXED_IP  | NAME | HOSTNAME | MAC |
+-----------+------+----------+-----+
| 010.0.0.1 | zero | hz       | m7  |
| ::1       | lo6  | hl       | m6  |
| 10.0.0.9  | nine | -        | m2  |
| 10.0.0.10 | ten  | h10      | m1  |
+-----------+------+----------+-----+
"""

DYNAMIC_CLIENTS = """\
+-------------+------+----------+-----+
| FIXED_IP    | NAME | HOSTNAME | MAC |
+-------------+------+----------+-----+
| router.lan  | host | hr       | m4  |
| -           | none | hn       | m3  |
| 2001:db8::1 | v6   | h6       | m5  |
+-------------+------+----------+-----+
"""

HEADER_ONLY = """\
+----------+------+----------+-----+
| FIXED_IP | NAME | HOSTNAME | MAC |
+----------+------+----------+-----+
+----------+------+----------+-----+
"""

FIXED_FILTER = '{"$and": [{"use_fixedip": {"$exists": true}}, {"use_fixedip": {"$eq": true}}]}'
DYNAMIC_FILTER = ('{"$or": [{"use_fixedip": {"$not": {"$exists": true}}}, '
                  '{"use_fixedip": {"$ne": true}}]}')


@pytest.mark.parametrize("switches,filter_json,table", [
    ([], "{}", ALL_CLIENTS),
    (["--fixed"], FIXED_FILTER, FIXED_CLIENTS),
    (["-f"], FIXED_FILTER, FIXED_CLIENTS),
    (["--dynamic"], DYNAMIC_FILTER, DYNAMIC_CLIENTS),
    (["--fixed", "--dynamic"], DYNAMIC_FILTER, DYNAMIC_CLIENTS),
    (["-d", "-f"], DYNAMIC_FILTER, DYNAMIC_CLIENTS),
])
def test_clients_filter_and_order(device, workdir, switches, filter_json, table):
    device.load_fixture("ace", "user", USERS)
    outcome = lanscry(workdir, "clients", *switches)
    assert (outcome.status, outcome.out, outcome.err) == (0, table, "")
    finds = device.recorded_finds()
    assert len(finds) == 1
    assert (finds[0]["db"], finds[0]["collection"]) == ("ace", "user")
    assert finds[0]["filterJson"] == filter_json
    # The four columns and nothing else are asked for; no sort, limit, skip or
    # batch size.
    assert sorted(finds[0]["command"].keys()) == ["filter", "find", "projection"]
    assert finds[0]["command"]["projection"] == {"fixed_ip": 1, "name": 1, "hostname": 1,
                                                 "mac": 1, "_id": 0}
    assert list(finds[0]["command"]["projection"]) == ["fixed_ip", "name", "hostname", "mac", "_id"]


def test_clients_without_matches_prints_header_only(device, workdir):
    device.load_fixture("ace", "user", [{"_id": 1, "mac": "m1", "use_fixedip": False}])
    outcome = lanscry(workdir, "clients", "--fixed")
    assert (outcome.status, outcome.out, outcome.err) == (0, HEADER_ONLY, "")


# --- devices -------------------------------------------------------------------------

DEVICES = [
    {"_id": 1, "ip": "192.168.1.20", "fixed_ip": "192.168.1.20", "name": "b", "hostname": "hb",
     "mac": "m2"},
    {"_id": 2, "ip": "192.168.1.3", "name": "a", "mac": "m1"},
    {"_id": 3, "name": "c", "hostname": "hc", "mac": "m3"},
    {"_id": 4, "ip": "192.168.1.100", "fixed_ip": "10.9.9.9", "name": "d", "mac": "m4"},
]

ALL_DEVICES = """\
+--------------+------+----------+-----+
| FIXED_IP     | NAME | HOSTNAME | MAC |
+--------------+------+----------+-----+
| -            | a    | -        | m1  |
| 192.168.1.20 | b    | hb       | m2  |
| 10.9.9.9     | d    | -        | m4  |
| -            | c    | hc       | m3  |
+--------------+------+----------+-----+
"""


def test_devices_ordered_by_ip(device, workdir):
    device.load_fixture("ace", "device", DEVICES)
    outcome = lanscry(workdir, "devices")
    assert (outcome.status, outcome.out, outcome.err) == (0, ALL_DEVICES, "")
    finds = device.recorded_finds()
    assert [(f["db"], f["collection"], f["filterJson"]) for f in finds] == [("ace", "device", "{}")]
    # The columns and the address they are ordered by.
    assert list(finds[0]["command"]["projection"].items()) == [
        ("fixed_ip", 1), ("name", 1), ("hostname", 1), ("mac", 1), ("ip", 1), ("_id", 0)]


# --- output destination --------------------------------------------------------------

def test_output_file_replaces_content(device, workdir):
    device.load_fixture("ace", "user", USERS)
    target = workdir / "list.txt"
    target.write_text("earlier content, longer than the table\n" * 40)
    outcome = lanscry(workdir, "clients", "-o", "list.txt")
    assert (outcome.status, outcome.out, outcome.err) == (0, "", "")
    assert target.read_text() == ALL_CLIENTS


def test_output_file_is_created_with_mode_0666_less_umask(device, workdir):
    device.load_fixture("ace", "device", DEVICES)
    outcome = lanscry(workdir, "devices", "--output", "devices.txt", umask=0o027)
    assert (outcome.status, outcome.out, outcome.err) == (0, "", "")
    target = workdir / "devices.txt"
    assert target.read_text() == ALL_DEVICES
    assert target.stat().st_mode & 0o777 == 0o640


def test_failed_retrieval_leaves_output_files_alone(device, workdir):
    device.load_fixture("ace", "user", USERS)
    kept = workdir / "kept.txt"
    kept.write_text("keep me\n")
    device.fail_point(["find"], mode={"times": 2}, error_code=8, errmsg="find refused")
    outcome = lanscry(workdir, "clients", "-o", "kept.txt")
    assert (outcome.status, outcome.out, outcome.err) == (
        1, "", runtime_error("find refused"))
    outcome = lanscry(workdir, "clients", "-o", "new.txt")
    assert (outcome.status, outcome.out, outcome.err) == (
        1, "", runtime_error("find refused"))
    assert kept.read_text() == "keep me\n"
    assert not (workdir / "new.txt").exists()


@pytest.mark.parametrize("path,code", [
    ("missing-dir/list.txt", errno.ENOENT),
    (".", errno.EISDIR),
])
def test_output_that_cannot_be_opened(device, workdir, path, code):
    device.load_fixture("ace", "user", USERS)
    outcome = lanscry(workdir, "clients", "-o", path)
    message = "open %s: %s" % (path, os.strerror(code))
    assert (outcome.status, outcome.out, outcome.err) == (
        1, "", runtime_error(message))


# Failures at run time are reported without the usage block: the command
# line was right.
@pytest.mark.parametrize("args", [
    ["clients"],
    ["dump", "ace", "user"],
    ["dump", "--table", "ace", "user", "name"],
    ["list"],
])
def test_full_disk_is_an_error(device, workdir, args):
    with open("/dev/full", "wb") as full:
        outcome = lanscry(workdir, *args, stdout=full)
    assert (outcome.status, outcome.err) == (
        1, runtime_error("write: " + os.strerror(errno.ENOSPC)))


def test_closed_pipe_is_an_error(device, workdir):
    read_end, write_end = os.pipe()
    os.close(read_end)
    try:
        outcome = lanscry(workdir, "clients", stdout=write_end)
    finally:
        os.close(write_end)
    assert (outcome.status, outcome.err) == (
        1, runtime_error("write: " + os.strerror(errno.EPIPE)))


# --- dump: arguments -----------------------------------------------------------------

@pytest.mark.parametrize("args,message", [
    ([], "must specify database and collection"),
    (["ace"], "must specify database and collection"),
    (["--table"], "must specify database and collection"),
    (["--table", "ace"], "must specify database and collection"),
    (["-t", "ace", "user"], "at least 1 field is required for table output"),
    (["ace", "user", "--table", "-o", "never.json"], "at least 1 field is required for table output"),
])
def test_dump_argument_errors(device, workdir, args, message):
    outcome = lanscry(workdir, "dump", *args)
    assert (outcome.status, outcome.out, outcome.err) == (1, "", later_error(message, DUMP_USAGE))
    assert device.recorded_finds() == []
    assert not (workdir / "never.json").exists()


# --- dump: JSON ----------------------------------------------------------------------

LAYOUT_DOCUMENTS = [
    SON([("name", "a < b & c > d"), ("_id", bson.ObjectId("61a0c3e2f1b2a39c4d5e0001")),
         ("Zone", "tab\there"), ("big", Int64(9223372036854775807)), ("three", 3.0),
         ("tiny", 0.0000001), ("n7", 7)]),
    SON([("_id", 2), ("small", 0.000001), ("huge", 1e21), ("below", 123456789012345678901.0),
         ("negzero", -0.0), ("half", 1.5), ("list", [1, "two", None, True, []]),
         ("empty_map", {}), ("nested", SON([("z", False), ("a", {"$x": 1})])),
         ("ctl", "\x01\b\f\n\r\"\\/"), ("sep", "\u2028\u2029"), ("wide", "\u00e9\u4e2d"),
         ("nan", float("nan")),
         ("date", datetime.datetime(1970, 1, 1, 0, 0, 0, 120000, tzinfo=datetime.timezone.utc))]),
]

LAYOUT_JSON = r"""[
  {
    "Zone": "tab\there",
    "_id": {
      "$oid": "61a0c3e2f1b2a39c4d5e0001"
    },
    "big": 9223372036854776000,
    "n7": 7,
    "name": "a \u003c b \u0026 c \u003e d",
    "three": 3,
    "tiny": 1e-7
  },
  {
    "_id": 2,
    "below": 123456789012345680000,
    "ctl": "\u0001\u0008\u000c\n\r\"\\/",
    "date": {
      "$date": "1970-01-01T00:00:00.12Z"
    },
    "empty_map": {},
    "half": 1.5,
    "huge": 1e+21,
    "list": [
      1,
      "two",
      null,
      true,
      []
    ],
    "nan": {
      "$numberDouble": "NaN"
    },
    "negzero": -0,
    "nested": {
      "a": {
        "$x": 1
      },
      "z": false
    },
    "sep": "\u2028\u2029",
    "small": 0.000001,
    "wide": "WIDE"
  }
]
""".replace("WIDE", "\u00e9\u4e2d")


def test_dump_json_layout(device, workdir):
    device.load_fixture("lab", "things", LAYOUT_DOCUMENTS)
    outcome = lanscry(workdir, "dump", "lab", "things", "name", "mac")
    assert (outcome.status, outcome.out, outcome.err) == (0, LAYOUT_JSON, "")
    assert [(f["db"], f["collection"], f["filterJson"]) for f in device.recorded_finds()] == [
        ("lab", "things", "{}")]


def test_dump_keeps_last_duplicate_and_replaces_bad_utf8(device, workdir):
    raw = raw_bson(SON([("_id", 1), ("a", 1), ("s", "aXb"), ("b", 2)]))
    raw = raw.replace(b"aXb", b"a\xffb").replace(b"\x10b\x00", b"\x10a\x00")
    device.load_fixture("lab", "raw", raw=raw)
    outcome = lanscry(workdir, "dump", "lab", "raw")
    expected = '[\n  {\n    "_id": 1,\n    "a": 2,\n    "s": "a\ufffdb"\n  }\n]\n'
    assert (outcome.status, outcome.out, outcome.err) == (0, expected, "")


@pytest.mark.parametrize("database,collection", [("lab", "empty"), ("lab", "absent"),
                                                 ("nowhere", "absent")])
def test_dump_of_nothing_prints_null(device, workdir, database, collection):
    device.load_fixture("lab", "empty", [])
    outcome = lanscry(workdir, "dump", database, collection)
    assert (outcome.status, outcome.out, outcome.err) == (0, "null\n", "")


def test_dump_to_file_replaces_content(device, workdir):
    device.load_fixture("lab", "things", LAYOUT_DOCUMENTS)
    target = workdir / "out.json"
    target.write_text("x" * 10000)
    outcome = lanscry(workdir, "dump", "-o", "out.json", "lab", "things")
    assert (outcome.status, outcome.out, outcome.err) == (0, "", "")
    assert target.read_text() == LAYOUT_JSON


# --- dump: cursor failures -------------------------------------------------------------

FIVE = [{"_id": i, "name": "n%d" % i} for i in range(1, 6)]


def test_dump_reads_every_batch(device, workdir):
    device.load_fixture("lab", "five", FIVE)
    device.configure(first_batch_size=2, batch_size=2)
    outcome = lanscry(workdir, "dump", "--table", "lab", "five", "name")
    expected = ("+------+\n| NAME |\n+------+\n| n1   |\n| n2   |\n| n3   |\n| n4   |\n"
                "| n5   |\n+------+\n")
    assert (outcome.status, outcome.out, outcome.err) == (0, expected, "")
    assert [c["command"] for c in device.recorded_commands()].count("getMore") == 2


def test_dump_asks_for_batches_of_about_half_a_mebibyte(device, workdir):
    # Six documents of 192 KiB: a server left to choose would send the five
    # after the first in one batch; two of them fill the 448 KiB asked for.
    big = [{"_id": i, "blob": "x" * (3 << 16)} for i in range(1, 7)]
    device.load_fixture("lab", "big", big)
    device.configure(first_batch_size=1, batch_size=101)
    # A fetch slowed by a busy machine would make the batches larger.
    env = dict(sandbox_env(), LANSCRY_TEST_SLOW_FETCH_MS="600000")
    outcome = lanscry(workdir, "dump", "-o", "big.json", "lab", "big", env=env)
    assert (outcome.status, outcome.out, outcome.err) == (0, "", "")
    assert [d["_id"] for d in json.loads((workdir / "big.json").read_text())] == [1, 2, 3, 4, 5, 6]
    asked = [c.get("batchSize") for c in device.recorded_commands() if c["command"] == "getMore"]
    assert asked == [2, 2, 2]


def test_dump_asks_for_larger_batches_when_fetching_is_slow(device, workdir):
    # Every getMore answered 100 ms late, as over a long link. Documents of
    # 65561 bytes: six fill 448 KiB; each slow fetch doubles the bytes asked
    # for (13, 27, 55) up to 4 MiB (63).
    docs = [{"_id": i, "blob": "x" * (1 << 16)} for i in range(200)]
    device.load_fixture("lab", "slow", docs)
    device.configure(first_batch_size=1, batch_size=101)
    device.fail_point(["getMore"], mode="alwaysOn", block_ms=100)
    outcome = lanscry(workdir, "dump", "-o", "slow.json", "lab", "slow")
    assert (outcome.status, outcome.out, outcome.err) == (0, "", "")
    assert [d["_id"] for d in json.loads((workdir / "slow.json").read_text())] == list(range(200))
    asked = [c.get("batchSize") for c in device.recorded_commands() if c["command"] == "getMore"]
    assert asked == [6, 13, 27, 55, 63, 63]


@pytest.mark.parametrize("output", [[], ["-o", "partial.json"]])
def test_dump_getmore_failure_prints_nothing(device, workdir, output):
    device.load_fixture("lab", "five", FIVE)
    device.configure(first_batch_size=2, batch_size=2)
    device.fail_point(["getMore"], mode={"skip": 1}, error_code=8, errmsg="cursor lost here")
    outcome = lanscry(workdir, "dump", *output, "lab", "five")
    assert (outcome.status, outcome.out, outcome.err) == (
        1, "", runtime_error("cursor lost here"))
    assert not (workdir / "partial.json").exists()


# --- dump: tables --------------------------------------------------------------------

TWO = [{"_id": 1, "name": "x", "n": 5}, {"_id": 2, "name": "y", "n": 10}]


@pytest.mark.parametrize("flags,expected", [
    ([], "+------+----+\n| NAME |  N |\n+------+----+\n| x    |  5 |\n| y    | 10 |\n"
         "+------+----+\n"),
    (["--style", "light"], "┌──────┬────┐\n│ NAME │  N │\n├──────┼────┤\n│ x    │  5 │\n"
                           "│ y    │ 10 │\n└──────┴────┘\n"),
    (["-s", "double"], "╔══════╦════╗\n║ NAME ║  N ║\n╠══════╬════╣\n║ x    ║  5 ║\n"
                       "║ y    ║ 10 ║\n╚══════╩════╝\n"),
    # Standard output is no terminal here, so the coloured looks come without colour.
    (["-s", "color-bright"], " NAME   N \n x      5 \n y     10 \n"),
    (["--render", "csv"], "name,n\nx,5\ny,10\n"),
    (["-r", "md"], "| name | n |\n| --- | ---:|\n| x | 5 |\n| y | 10 |\n"),
    (["-r", "html", "-s", "bold"],
     '<table class="lanscry-table">\n  <thead>\n  <tr>\n    <th>name</th>\n'
     '    <th align="right">n</th>\n  </tr>\n  </thead>\n  <tbody>\n  <tr>\n'
     '    <td>x</td>\n    <td align="right">5</td>\n  </tr>\n  <tr>\n    <td>y</td>\n'
     '    <td align="right">10</td>\n  </tr>\n  </tbody>\n</table>\n'),
])
def test_dump_table_modes_and_styles(device, workdir, flags, expected):
    device.load_fixture("lab", "two", TWO)
    outcome = lanscry(workdir, "dump", "--table", *flags, "lab", "two", "name", "n")
    assert (outcome.status, outcome.out, outcome.err) == (0, expected, "")


def test_dump_table_duplicate_and_dotted_fields(device, workdir):
    device.load_fixture("lab", "dots", raw=raw_bson(
        SON([("_id", 1), ("name", "n1"), ("a", {"b": "nested"}), ("a.b", "dotted")]),
        SON([("_id", 2), ("name", "n2"), ("a", {"b": "nested"})])))
    outcome = lanscry(workdir, "dump", "-t", "lab", "dots", "name", "name", "a.b")
    expected = """\
+------+------+--------+
| NAME | NAME | A.B    |
+------+------+--------+
| n1   | n1   | dotted |
| n2   | n2   | -      |
+------+------+--------+
"""
    assert (outcome.status, outcome.out, outcome.err) == (0, expected, "")


def test_dump_table_of_empty_collection_is_header_only(device, workdir):
    device.load_fixture("lab", "empty", [])
    outcome = lanscry(workdir, "dump", "-t", "lab", "empty", "name")
    assert (outcome.status, outcome.out, outcome.err) == (0, "+------+\n| NAME |\n+------+\n+------+\n", "")


# --- list ----------------------------------------------------------------------------

def load_catalog(device):
    device.clear()
    device.load_fixture("big", "zeta", [])
    device.load_fixture("big", "alpha", [])
    device.set_sizes({"big": 83886080})
    device.set_sizes({"empty": 5000000})
    device.load_fixture("tiny", "only", [])
    device.set_sizes({"tiny": 999999})


@pytest.mark.parametrize("style_args,expected", [
    ((), "* %s\n  * big:83MB\n    * zeta\n    * alpha\n  * empty:5MB\n  * tiny:0MB\n"
         "    * only\n"),
    (("--style", "light"), "── %s\n   ├─ big:83MB\n   │  ├─ zeta\n   │  └─ alpha\n"
                           "   ├─ empty:5MB\n   └─ tiny:0MB\n      └─ only\n"),
    (("-s", "md"), "  * %s\n    * big:83MB\n      * zeta\n      * alpha\n    * empty:5MB\n"
                   "    * tiny:0MB\n      * only\n"),
], ids=["default", "light", "md"])
def test_list_styles(device, workdir, style_args, expected):
    load_catalog(device)
    outcome = lanscry(workdir, "list", *style_args)
    assert (outcome.status, outcome.out, outcome.err) == (0, expected % address(), "")


def test_list_without_databases_is_the_root_alone(device, workdir):
    device.clear()
    outcome = lanscry(workdir, "list", "-s", "light")
    assert (outcome.status, outcome.out, outcome.err) == (0, "── %s\n" % address(), "")


def test_list_fails_whole_when_third_listing_fails(device, workdir):
    device.fail_point(["listCollections"], mode={"skip": 2}, error_code=8,
                      errmsg="listCollections refused")
    outcome = lanscry(workdir, "list")
    assert (outcome.status, outcome.out, outcome.err) == (
        1, "", runtime_error("listCollections refused"))
    listed = [c["db"] for c in device.recorded_commands() if c["command"] == "listCollections"]
    assert listed == ["ace", "ace_stat", "admin"]


def test_list_fails_when_databases_cannot_be_listed(device, workdir):
    device.fail_point(["listDatabases"], error_code=13, errmsg="not authorized on admin")
    outcome = lanscry(workdir, "list")
    assert (outcome.status, outcome.out, outcome.err) == (
        1, "", runtime_error("not authorized on admin"))
