"""The sandbox device itself, checked with OpenSSH and pymongo (no lanscry involved).

Everything goes through a real `ssh -L` tunnel to the sandbox sshd, the way
lanscry reaches a device, so these tests prove the fixture the other
end-to-end tests stand on. The MongoDB versions the database plays are
checked on databases of their own (`database_at`), on loopback ports of
their own, without SSH.
"""

import concurrent.futures
import datetime
import os
import socket
import struct
import subprocess
import sys
import time

import bson
import bson.raw_bson
import pymongo
import pytest
from bson import json_util
from bson.son import SON
from pymongo.errors import AutoReconnect, OperationFailure

from mongo_wire import op_msg, op_query, read_reply, reply_document
from sandbox import REPO, USER, client, device, password, sandbox_dir, ssh_port  # noqa: F401 (fixture)


def ssh_command(*args, port=None):
    home = sandbox_dir() / "home"
    return ["sshpass", "-e", "ssh", "-F", "/dev/null",
            "-o", "UserKnownHostsFile=%s" % (home / ".ssh" / "known_hosts"),
            "-o", "StrictHostKeyChecking=yes", "-o", "GlobalKnownHostsFile=/dev/null",
            "-o", "PubkeyAuthentication=no", "-o", "PreferredAuthentications=password",
            "-o", "ConnectTimeout=10",
            "-p", str(port or ssh_port()), *args, "%s@127.0.0.1" % USER]


def ssh_env(secret=None):
    env = dict(os.environ, SSHPASS=password() if secret is None else secret,
               HOME=str(sandbox_dir() / "home"))
    return env


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


@pytest.fixture(scope="module")
def tunnel():
    """A pymongo client through `ssh -L` to the device's 127.0.0.1:27117."""
    local = free_port()
    proc = subprocess.Popen(
        ssh_command("-N", "-o", "ExitOnForwardFailure=yes",
                    "-L", "127.0.0.1:%d:127.0.0.1:27117" % local),
        env=ssh_env(), stdin=subprocess.DEVNULL, stderr=subprocess.PIPE)
    deadline = time.monotonic() + 20
    while True:
        try:
            socket.create_connection(("127.0.0.1", local), timeout=1).close()
            break
        except OSError:
            if proc.poll() is not None or time.monotonic() > deadline:
                proc.kill()
                pytest.fail("ssh -L did not come up: %s" % proc.stderr.read().decode())
            time.sleep(0.05)
    mongo = pymongo.MongoClient("mongodb://127.0.0.1:%d/?directConnection=true" % local,
                                serverSelectionTimeoutMS=10000, retryReads=False)
    yield mongo
    mongo.close()
    proc.terminate()
    proc.wait(10)


def fixture_docs(db, coll):
    with open(REPO / "sandbox" / "data" / db / (coll + ".json"), encoding="utf-8") as f:
        return json_util.loads(f.read())


def test_fixture_clients_arrive_through_the_tunnel(tunnel, device):
    expected = [d["mac"] for d in fixture_docs("ace", "user")]
    assert [d["mac"] for d in tunnel.ace.user.find()] == expected
    # The Default site's 30 and the Shop's 4.
    assert len(expected) == 34


def test_find_filters_and_records_the_exact_filter(tunnel, device):
    fixed = SON([("$and", [{"use_fixedip": {"$exists": True}}, {"use_fixedip": {"$eq": True}}])])
    names = [d["mac"] for d in tunnel.ace.user.find(fixed)]
    assert names == [d["mac"] for d in fixture_docs("ace", "user") if d.get("use_fixedip") is True]
    assert 0 < len(names) < 34

    find = device.recorded_finds()[-1]
    assert (find["db"], find["collection"]) == ("ace", "user")
    assert find["filterJson"] == (
        '{"$and": [{"use_fixedip": {"$exists": true}}, {"use_fixedip": {"$eq": true}}]}')


def test_dates_in_a_query_compare_with_stored_dates(tunnel, device):
    """A date in a filter (which requests carry without a zone) matches the
    stored dates, whether the plain filter or the query engine (for a sort)
    answers."""
    utc = datetime.timezone.utc
    device.load_fixture("lab", "hours", [
        SON([("_id", hour), ("datetime", datetime.datetime(2026, 12, 16, hour, tzinfo=utc))])
        for hour in (8, 9, 10)])
    hour = {"datetime": {"$gte": datetime.datetime(2026, 12, 16, 9),
                         "$lt": datetime.datetime(2026, 12, 16, 10)}}
    assert [d["_id"] for d in tunnel.lab.hours.find(hour)] == [9]
    assert [d["_id"] for d in tunnel.lab.hours.find(hour, sort=[("_id", -1)])] == [9]
    assert [d["_id"] for d in tunnel.lab.hours.find(
        {"datetime": {"$gte": datetime.datetime(2026, 12, 16, 9)}}, sort=[("_id", -1)])] == [10, 9]


def test_results_span_batches_with_get_more(tunnel, device):
    device.configure(first_batch_size=7, batch_size=7)
    device.load_fixture("bench", "items", [SON([("_id", i), ("n", i)]) for i in range(50)])
    device.recorded_commands(clear=True)

    assert [d["n"] for d in tunnel.bench.items.find()] == list(range(50))
    names = [c["command"] for c in device.recorded_commands() if c["command"] in ("find", "getMore")]
    assert names == ["find"] + ["getMore"] * 7  # 7 + 7*6 + 1 documents


def test_empty_and_missing_collections_are_empty_results(tunnel, device):
    device.load_fixture("ace", "user", [])
    assert list(tunnel.ace.user.find()) == []
    assert list(tunnel.nowhere.nothing.find()) == []


def test_list_databases_reports_fixture_sizes(tunnel, device):
    device.set_sizes({"ace": 83886080, "empty_db": 0})
    dbs = tunnel.admin.command("listDatabases")["databases"]
    assert [(d["name"], d["sizeOnDisk"]) for d in dbs] == [
        ("ace", 83886080), ("ace_stat", 26738688), ("admin", 40960),
        ("config", 110592), ("local", 999999), ("empty_db", 0)]
    assert tunnel.empty_db.list_collection_names() == []
    assert tunnel.ace.list_collection_names()[:2] == ["user", "device"]


def test_cleared_server_lists_no_databases(tunnel, device):
    device.clear()
    assert tunnel.admin.command("listDatabases")["databases"] == []


FAIL_CASES = [
    # (commands, mode, calls that fail among 4 calls)
    ("find", {"times": 1}, [True, False, False, False]),
    ("find", {"times": 2}, [True, True, False, False]),
    ("listCollections", {"skip": 2}, [False, False, True, True]),
    ("listCollections", {"skip": 2, "times": 1}, [False, False, True, False]),
    ("listDatabases", "alwaysOn", [True, True, True, True]),
]


@pytest.mark.parametrize("command,mode,fails", FAIL_CASES)
def test_fail_point_modes(tunnel, device, command, mode, fails):
    call = {"find": lambda: list(tunnel.ace.user.find({"name": "NAS"})),
            "listCollections": lambda: tunnel.ace.list_collection_names(),
            "listDatabases": lambda: tunnel.admin.command("listDatabases")}[command]
    device.fail_point([command], mode=mode, error_code=8, errmsg="injected failure")
    outcome = []
    for _ in fails:
        try:
            call()
            outcome.append(False)
        except OperationFailure as err:
            assert (err.code, str(err).split(",")[0]) == (8, "injected failure")
            outcome.append(True)
    assert outcome == fails


def test_get_more_failure_interrupts_a_cursor(tunnel, device):
    device.configure(first_batch_size=5, batch_size=5)
    device.fail_point(["getMore"], error_code=43, errmsg="cursor gone")
    seen = []
    with pytest.raises(OperationFailure) as err:
        for doc in tunnel.ace.user.find():
            seen.append(doc["mac"])
    assert err.value.code == 43
    assert len(seen) == 5


def test_closed_connection_and_off(tunnel, device):
    device.fail_point(["ping"], mode="alwaysOn", close_connection=True)
    with pytest.raises(AutoReconnect):
        tunnel.admin.command("ping")
    device.fail_point_off()
    assert tunnel.admin.command("ping")["ok"] == 1


def test_unknown_command_is_command_not_found(tunnel, device):
    with pytest.raises(OperationFailure) as err:
        tunnel.admin.command("frobnicate")
    assert err.value.code == 59
    assert err.value.details["errmsg"] == "no such command: 'frobnicate'"
    assert err.value.details["codeName"] == "CommandNotFound"


def test_verbatim_bson_keeps_a_repeated_field(tunnel, device):
    # {"a": 1, "a": 2}: a dict cannot hold it, the raw form can.
    raw = struct.pack("<i", 26) + b"\x10a\x00" + struct.pack("<i", 1) + b"\x10a\x00" + \
        struct.pack("<i", 2) + b"\x10b\x00" + struct.pack("<i", 3) + b"\x00"
    device.load_fixture("t", "dup", raw=raw)
    as_stored = bson.codec_options.CodecOptions(document_class=bson.raw_bson.RawBSONDocument)
    docs = list(tunnel.t.get_collection("dup", codec_options=as_stored).find())
    assert [d.raw for d in docs] == [raw]


# --- the sshd ------------------------------------------------------------------


def test_forwarding_is_limited_to_the_database_port():
    proc = subprocess.run(ssh_command("-W", "127.0.0.1:22"), env=ssh_env(),
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
    assert proc.returncode == 255
    assert b"administratively prohibited" in proc.stderr


def test_wrong_password_is_refused():
    proc = subprocess.run(ssh_command("-W", "127.0.0.1:27117"), env=ssh_env("not-the-password"),
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
    assert proc.returncode == 5  # sshpass: invalid password
    assert b"Permission denied" in proc.stderr


def ping_over_stdio_forward():
    body = struct.pack("<IB", 0, 0) + bson.encode(SON([("ping", 1), ("$db", "admin")]))
    message = struct.pack("<iiii", 16 + len(body), 7, 0, 2013) + body
    proc = subprocess.run(ssh_command("-W", "127.0.0.1:27117"), env=ssh_env(), input=message,
                          capture_output=True, timeout=120)
    if proc.returncode != 0 or len(proc.stdout) < 21:
        return proc.stderr.decode(errors="replace") or "rc %d" % proc.returncode
    return bson.decode(proc.stdout[21:])


def test_fifty_parallel_logins(device):
    with concurrent.futures.ThreadPoolExecutor(max_workers=50) as pool:
        replies = list(pool.map(lambda _: ping_over_stdio_forward(), range(50)))
    assert replies == [{"ok": 1.0}] * 50


# --- the versions the database plays ------------------------------------------


class Database:
    """The device database alone, playing one version on a port of its own."""

    def __init__(self, version, log_path):
        self.version = version
        self.port = free_port()
        self.log = open(log_path, "w")
        self.proc = subprocess.Popen(
            [sys.executable, "-s", "-m", "devicedb", "--data", str(REPO / "sandbox" / "data"),
             "--port", str(self.port), "--mongo-version", version],
            cwd=REPO / "sandbox", stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
        self.control = client.DeviceClient(port=self.port, timeout_s=10)
        deadline = time.monotonic() + 20
        while True:
            try:
                self.control.info()
                return
            except OSError:
                if self.proc.poll() is not None or time.monotonic() > deadline:
                    self.stop()
                    pytest.fail("the database at %s did not start: %s" % (version, log_path.read_text()))
                time.sleep(0.05)

    def command(self, database, command, msg=False):
        """One command on a new connection, as OP_QUERY (or OP_MSG); its reply document."""
        with socket.create_connection(("127.0.0.1", self.port), timeout=10) as sock:
            if msg:
                sock.sendall(op_msg(1, SON(list(command.items()) + [("$db", database)])))
            else:
                sock.sendall(op_query(1, database, command))
            return reply_document(read_reply(sock))

    def mongo(self):
        return pymongo.MongoClient("mongodb://127.0.0.1:%d/?directConnection=true" % self.port,
                                   serverSelectionTimeoutMS=10000, retryReads=False)

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait(10)
        self.log.close()


@pytest.fixture(scope="module")
def database_at(tmp_path_factory):
    """database_at("3.2"): the device database playing 3.2, started once per
    module and ended (by its process id) when the module is done."""
    started = {}

    def get(version):
        if version not in started:
            log = tmp_path_factory.mktemp("devicedb") / ("%s.log" % version)
            started[version] = Database(version, log)
        return started[version]

    yield get
    for database in started.values():
        database.stop()


# The greeting's fields in the order each version sends them, as their
# servers do: 3.4 adds readOnly; 3.6 sessions and a larger write batch; 4.0
# the connection's id; 4.4 the topology version, and helloOk for a greeting
# that offers it; 5.0 on answer `hello` as isWritablePrimary.
GREETING_3_2 = ["ismaster", "maxBsonObjectSize", "maxMessageSizeBytes", "maxWriteBatchSize",
                "localTime", "maxWireVersion", "minWireVersion", "ok"]
GREETING_3_4 = ["ismaster", "maxBsonObjectSize", "maxMessageSizeBytes", "maxWriteBatchSize",
                "localTime", "maxWireVersion", "minWireVersion", "readOnly", "ok"]
GREETING_3_6 = ["ismaster", "maxBsonObjectSize", "maxMessageSizeBytes", "maxWriteBatchSize",
                "localTime", "logicalSessionTimeoutMinutes", "minWireVersion", "maxWireVersion",
                "readOnly", "ok"]
GREETING_4_0 = ["ismaster", "maxBsonObjectSize", "maxMessageSizeBytes", "maxWriteBatchSize",
                "localTime", "logicalSessionTimeoutMinutes", "connectionId", "minWireVersion",
                "maxWireVersion", "readOnly", "ok"]
GREETING_4_4 = ["ismaster", "topologyVersion", "maxBsonObjectSize", "maxMessageSizeBytes",
                "maxWriteBatchSize", "localTime", "logicalSessionTimeoutMinutes", "connectionId",
                "minWireVersion", "maxWireVersion", "readOnly", "ok"]
HELLO = ["isWritablePrimary"] + GREETING_4_4[1:]

GREETING_CASES = [
    # (version, greeting, fields, maxWireVersion, maxWriteBatchSize)
    ("3.0", {"isMaster": 1}, GREETING_3_2, 3, 1000),
    ("3.2", {"isMaster": 1, "helloOk": True}, GREETING_3_2, 4, 1000),
    ("3.4", {"isMaster": 1, "helloOk": True}, GREETING_3_4, 5, 1000),
    ("3.6", {"isMaster": 1, "helloOk": True}, GREETING_3_6, 6, 100000),
    ("4.0", {"ismaster": 1, "helloOk": True}, GREETING_4_0, 7, 100000),
    ("4.4", {"isMaster": 1}, GREETING_4_4, 9, 100000),
    ("4.4", {"isMaster": 1, "helloOk": True}, ["helloOk"] + GREETING_4_4, 9, 100000),
    ("5.0", {"hello": 1}, HELLO, 13, 100000),
    ("7.0", {"isMaster": 1, "helloOk": True}, ["helloOk"] + GREETING_4_4, 21, 100000),
    ("8.0", {"hello": 1, "helloOk": True}, ["helloOk"] + HELLO, 25, 100000),
]


@pytest.mark.parametrize("version,greeting,fields,wire,write_batch", GREETING_CASES)
def test_the_greeting_is_the_versions_own(database_at, version, greeting, fields, wire, write_batch):
    reply = database_at(version).command("admin", SON(greeting))
    assert list(reply) == fields
    assert (reply["maxWireVersion"], reply["minWireVersion"], reply["maxWriteBatchSize"]) == (
        wire, 0, write_batch)
    assert reply.get("helloOk", True) is True
    assert reply.get("ismaster", reply.get("isWritablePrimary")) is True


@pytest.mark.parametrize("version", ["3.0", "3.2", "3.4", "3.6", "4.0"])
def test_hello_is_unknown_before_4_4(database_at, version):
    reply = database_at(version).command("admin", {"hello": 1})
    assert (reply["ok"], reply["code"]) == (0, 59)


BUILD_CASES = [
    # (version, versionArray's first two, protocols it answers on)
    ("3.0", [3, 0], [False]), ("3.2", [3, 2], [False]), ("3.4", [3, 4], [False]),
    ("3.6", [3, 6], [False, True]), ("4.0", [4, 0], [False, True]), ("4.4", [4, 4], [False, True]),
    ("5.0", [5, 0], [False, True]), ("7.0", [7, 0], [True]), ("8.0", [8, 0], [True]),
]


@pytest.mark.parametrize("version,major_minor,protocols", BUILD_CASES)
def test_build_info_names_the_version(database_at, version, major_minor, protocols):
    for msg in protocols:
        reply = database_at(version).command("admin", {"buildInfo": 1}, msg=msg)
        numbers = reply["versionArray"]
        assert numbers[:2] == major_minor and len(numbers) == 4 and numbers[3] == 0
        assert reply["version"] == "%d.%d.%d" % tuple(numbers[:3])
        assert reply["ok"] == 1


@pytest.mark.parametrize("version", ["3.0", "3.2", "3.4"])
def test_op_msg_closes_the_connection_before_3_6(database_at, version):
    database = database_at(version)
    with socket.create_connection(("127.0.0.1", database.port), timeout=10) as sock:
        sock.sendall(op_msg(1, SON([("ping", 1), ("$db", "admin")])))
        assert sock.recv(1) == b""
    # The tests' own control commands still reach it.
    assert database.control.info()["mongoVersion"] == version


def test_3_0_knows_no_find(database_at):
    database = database_at("3.0")
    assert database.command("ace", SON([("find", "user"), ("filter", {})])) == {
        "ok": 0.0, "errmsg": "no such cmd: find", "code": 59}
    assert database.command("admin", {"ping": 1}) == {"ok": 1.0}


@pytest.mark.parametrize("version,with_code_name", [("3.2", False), ("3.4", True), ("8.0", True)])
def test_errors_name_their_code_from_3_4(database_at, version, with_code_name):
    expected = {"ok": 0.0, "errmsg": "no such command: 'frobnicate'", "code": 59}
    if with_code_name:
        expected["codeName"] = "CommandNotFound"
    assert database_at(version).command("admin", {"frobnicate": 1}, msg=version >= "3.6") == expected


@pytest.mark.parametrize("version,legacy", [("5.0", True), ("7.0", False), ("8.0", False)])
def test_commands_as_op_query_end_after_5_0_but_the_greeting(database_at, version, legacy):
    database = database_at(version)
    assert database.command("admin", {"isMaster": 1})["ok"] == 1
    reply = database.command("admin", {"ping": 1})
    if legacy:
        assert reply == {"ok": 1.0}
    else:
        assert reply == {"$err": "Unsupported OP_QUERY command: ping. The client driver may "
                                 "require an upgrade.", "code": 352, "ok": 0.0}


@pytest.mark.parametrize("version", ["3.2", "3.4"])
def test_commands_as_op_query_before_3_6(database_at, version):
    """pymongo sends OP_QUERY commands to these versions (OP_MSG would close
    the connection): find with every option, getMore, killCursors and the
    listings all answer."""
    database = database_at(version)
    database.control.configure(first_batch_size=3, batch_size=3)
    users = fixture_docs("ace", "user")
    wired = sorted((d for d in users if d["is_wired"]), key=lambda d: d["mac"], reverse=True)
    mongo = database.mongo()
    try:
        found = mongo.ace.user.find({"is_wired": True}, {"mac": 1, "_id": 0},
                                    sort=[("mac", -1)], skip=1, limit=8, batch_size=2)
        assert [d for d in found] == [{"mac": d["mac"]} for d in wired[1:9]]
        cursor = mongo.ace.user.find({}, batch_size=3)
        assert [next(cursor)["mac"] for _ in range(4)] == [d["mac"] for d in users[:4]]
        cursor.close()
        assert [d["name"] for d in mongo.admin.command("listDatabases")["databases"]] == [
            "ace", "ace_stat", "admin", "config", "local"]
        assert mongo.ace.list_collection_names()[:2] == ["user", "device"]
        assert mongo.admin.command("ping")["ok"] == 1
    finally:
        mongo.close()
    names = [c["command"] for c in database.control.recorded_commands()]
    assert names.count("getMore") >= 4 and "killCursors" in names
    assert database.control.info()["openCursors"] == 0


ENTRY_CASES = [
    # (version, the first entry's fields when nameOnly is asked for)
    ("3.2", {"name": "user", "options": {}}),
    ("3.4", {"name": "user", "type": "collection", "options": {}, "info": {"readOnly": False},
             "idIndex": {"v": 2, "key": {"_id": 1}, "name": "_id_", "ns": "ace.user"}}),
    ("3.6", {"name": "user", "type": "collection", "options": {}, "info": {"readOnly": False},
             "idIndex": {"v": 2, "key": {"_id": 1}, "name": "_id_", "ns": "ace.user"}}),
    ("4.0", {"name": "user", "type": "collection"}),
    ("8.0", {"name": "user", "type": "collection"}),
]


@pytest.mark.parametrize("version,entry", ENTRY_CASES)
def test_list_collections_ignores_name_only_before_4_0(database_at, version, entry):
    reply = database_at(version).command("ace", SON([("listCollections", 1), ("nameOnly", True)]),
                                         msg=version >= "3.6")
    assert reply["cursor"]["firstBatch"][0] == entry
    assert [e["name"] for e in reply["cursor"]["firstBatch"]][:2] == ["user", "device"]
