"""Faults tried for real against the sandbox device: the device's sshd dying
mid-transfer, a database that drops connections, addresses where nothing
answers, host keys that must not pass, documents at the limits, and outputs
that cannot take the result. Each test is named after the fault it tries.

Every run is bounded by a timeout, so a hang fails the test instead of the
CI job. Failures of the data commands' own paths (find, getMore and
listDatabases errors, /dev/full and a closed pipe on standard output, an
output path that is a directory) are tried in test_data_commands.py."""

import http.server
import json
import os
import pathlib
import signal
import socket
import struct
import subprocess
import tempfile
import threading
import time

import bson
import pytest
from bson.son import SON

import login_texts as texts
from conftest import BINARY, Outcome, local_address_and_error
from sandbox import USER, device, sandbox_dir, sandbox_env, ssh_port  # noqa: F401 (fixture)

TIMEOUT = 60


@pytest.fixture
def workdir():
    with tempfile.TemporaryDirectory(prefix="lanscry-faults-") as path:
        yield pathlib.Path(path)


def lanscry(workdir, *args, env=None, stdout=subprocess.PIPE, preexec_fn=None):
    completed = subprocess.run([BINARY, *args], env=env or sandbox_env(), cwd=workdir,
                               stdin=subprocess.DEVNULL, stdout=stdout, stderr=subprocess.PIPE,
                               preexec_fn=preexec_fn, timeout=TIMEOUT)
    if completed.stdout is None:
        completed.stdout = b""
    return Outcome(completed)


def assert_failed_cleanly(outcome, status=1):
    """A reported failure: the status, nothing on standard output, and the
    error line first on standard error."""
    assert outcome.status == status, outcome
    assert outcome.out == "", outcome
    # One line: a failure at run time has no usage block after it.
    assert outcome.err.startswith("Error: "), outcome
    assert outcome.err.count("\n") == 1 and outcome.err.endswith("\n"), outcome


def blob(size, seed):
    return (("%08d" % seed) * (size // 8 + 1))[:size]


# --- the device's sshd dies in the middle of a large dump -------------------------------


def tcp_inodes(pid):
    inodes = set()
    for fd in pathlib.Path("/proc/%d/fd" % pid).iterdir():
        try:
            target = os.readlink(fd)
        except OSError:
            continue
        if target.startswith("socket:["):
            inodes.add(target[8:-1])
    return inodes


def tcp_table():
    """(local port, remote port, inode) of every IPv4 TCP socket."""
    rows = []
    for line in pathlib.Path("/proc/net/tcp").read_text().splitlines()[1:]:
        fields = line.split()
        local, remote, inode = fields[1], fields[2], fields[9]
        rows.append((int(local.split(":")[1], 16), int(remote.split(":")[1], 16), inode))
    return rows


def descendants(pid):
    children = []
    for task in pathlib.Path("/proc").iterdir():
        if not task.name.isdigit():
            continue
        try:
            parent = int((task / "stat").read_text().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        if parent == pid:
            children.append(int(task.name))
            children.extend(descendants(int(task.name)))
    return children


def sshd_sessions_of(client_pid):
    """The sshd processes that serve the SSH connections of client_pid (and
    only those: other sessions on the sandbox are left alone)."""
    port = ssh_port()
    rows = tcp_table()
    ours = tcp_inodes(client_pid)
    client_ports = {local for local, remote, inode in rows if remote == port and inode in ours}
    server_inodes = {inode for local, remote, inode in rows
                     if local == port and remote in client_ports}
    listener = int((sandbox_dir() / "sshd.pid").read_text())
    serving = set()
    for pid in descendants(listener):
        try:
            if tcp_inodes(pid) & server_inodes:
                serving.add(pid)
        except OSError:
            continue
    # The session's privilege-separated children go with it.
    return serving | {child for pid in serving for child in descendants(pid)}


def wait_for(condition, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.02)
    return False


@pytest.mark.parametrize("to_file", [False, True])
def test_sshd_killed_mid_dump(device, workdir, to_file):
    # About 12 MB in batches of 8 documents, each getMore held back so the
    # dump is surely in the middle when the sshd dies.
    device.load_fixture("ace", "bulk", [{"_id": i, "blob": blob(64 * 1024, i)} for i in range(192)])
    device.configure(first_batch_size=8, batch_size=8)
    device.fail_point(["getMore"], mode="alwaysOn", block_ms=100)
    target = workdir / "out.json"
    target.write_text("previous content\n")
    args = ["dump", "ace", "bulk"] + (["-o", "out.json"] if to_file else [])
    proc = subprocess.Popen([BINARY, *args], env=sandbox_env(), cwd=workdir,
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    try:
        started = wait_for(lambda: sum(c["command"] == "getMore"
                                       for c in device.recorded_commands()) >= 2)
        assert started, "the dump never reached its second batch"
        sessions = sshd_sessions_of(proc.pid)
        assert sessions, "no sshd session serves the dump"
        for pid in sessions:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass  # a child that ended with its session
        out, err = proc.communicate(timeout=TIMEOUT)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    outcome = Outcome(subprocess.CompletedProcess(args, proc.returncode, out, err))
    # The cause, not the database client's symptom of it.
    assert_failed_cleanly(outcome, status=255)
    assert outcome.err.startswith("Error: ssh: the connection to the device was lost: "), outcome
    assert target.read_text() == "previous content\n"
    # The listener lives on: the next command gets through.
    device.fail_point_off()
    assert lanscry(workdir, "ping").out == "success\n"


# --- the database drops or refuses connections -----------------------------------------


@pytest.mark.parametrize("fault", ["dropped-connection", "error-reply"])
@pytest.mark.parametrize("command,args", [
    ("find", ["dump", "ace", "user"]),
    ("getMore", ["dump", "ace", "user"]),
    ("getMore", ["dump", "-o", "out.json", "ace", "user"]),
    ("find", ["clients"]),
    ("find", ["devices", "-o", "out.txt"]),
    ("listDatabases", ["list"]),
    ("listCollections", ["list"]),
])
def test_database_command_fails(device, workdir, fault, command, args):
    # Three documents a batch, so a dump needs getMore.
    device.load_fixture("ace", "user", [{"_id": i, "name": "n%d" % i} for i in range(10)])
    device.load_fixture("ace", "device", [{"_id": i, "ip": "10.0.0.%d" % i} for i in range(10)])
    device.configure(first_batch_size=3, batch_size=3)
    if fault == "dropped-connection":
        device.fail_point([command], mode="alwaysOn", close_connection=True)
    else:
        device.fail_point([command], mode="alwaysOn", error_code=8,
                          errmsg="%s failed by the fault test" % command)
    outcome = lanscry(workdir, *args)
    assert_failed_cleanly(outcome)
    if fault == "error-reply":
        assert outcome.err.startswith("Error: %s failed by the fault test\n" % command), outcome
    # Nothing partial: no output file either.
    assert not list(workdir.iterdir()), list(workdir.iterdir())


@pytest.mark.parametrize("args", [["ping"], ["dump", "ace", "user"], ["list"]])
def test_database_refuses_connections(device, workdir, args):
    # Every connection is dropped at its handshake.
    device.fail_point(["hello", "isMaster", "ismaster"], mode="alwaysOn", close_connection=True)
    assert_failed_cleanly(lanscry(workdir, *args))


@pytest.mark.parametrize("command,args,request_text,database", [
    ("ping", ["ping"], "the ping", "admin"),
    ("find", ["clients"], "the find on ace.user", "ace"),
    ("getMore", ["dump", "ace", "user"], "the request for more of ace.user (after 3 documents)",
     "ace"),
    ("listDatabases", ["list"], "the list of databases", "admin"),
    ("listCollections", ["list"], "the list of collections of ace", "ace"),
])
def test_closed_connection_names_the_request(device, workdir, command, args, request_text,
                                             database):
    device.load_fixture("ace", "user", [{"_id": i, "name": "n%d" % i} for i in range(10)])
    device.configure(first_batch_size=3, batch_size=3)
    device.fail_point([command], mode="alwaysOn", close_connection=True)
    outcome = lanscry(workdir, *args)
    want = ("Error: the device's database closed the connection before answering %s\n"
            % request_text)
    assert (outcome.status, outcome.out, outcome.err) == (1, "", want), outcome


@pytest.mark.parametrize("args,request_text", [
    (["ping"], "the ping"),
    (["dump", "ace", "user"], "the find on ace.user"),
    (["list"], "the list of databases"),
])
def test_connection_closed_at_its_handshake_names_the_request(
        device, workdir, args, request_text):
    device.fail_point(["hello", "isMaster", "ismaster"], mode="alwaysOn", close_connection=True)
    outcome = lanscry(workdir, "--debug", *args)
    assert (outcome.status, outcome.out) == (1, ""), outcome
    _, error = local_address_and_error(outcome.err)
    assert error == (
        "Error: the device's database closed the connection before answering %s" % request_text
    ), outcome


# --- addresses where nothing answers ----------------------------------------------------


def closed_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class SilentServer:
    """Accepts TCP connections and never says a word (no SSH banner)."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(16)
        self.port = self.sock.getsockname()[1]
        self.accepted = []
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            self.accepted.append(conn)

    def close(self):
        self.sock.close()
        for conn in self.accepted:
            conn.close()


@pytest.mark.parametrize("address", ["closed-port", "silent-server", "unbound-loopback"])
def test_nothing_listens_ends_with_255(device, workdir, address):
    silent = None
    if address == "closed-port":
        target = "127.0.0.1:%d" % closed_port()
    elif address == "unbound-loopback":
        target = "127.0.0.2:%d" % closed_port()
    else:
        silent = SilentServer()
        target = "127.0.0.1:%d" % silent.port
    env = dict(sandbox_env(), UDM_SSH_ADDRESS="%s@%s" % (USER, target))
    try:
        began = time.monotonic()
        outcome = lanscry(workdir, "ping", env=env)
        took = time.monotonic() - began
    finally:
        if silent:
            silent.close()
    if silent:
        # A server that accepts but never sends its banner fails on its own
        # limit, every time.
        want = ("ssh: %s accepted the connection but did not complete the SSH handshake "
                "within 10 s" % target)
    else:
        want = "ssh: cannot connect to %s: Connection refused" % target
    assert (outcome.status, outcome.out, outcome.err) == (255, "", "Error: %s\n" % want), outcome
    print("%s: status %d after %.2f s" % (address, outcome.status, took))


class WebServer:
    """A web server, as a device has on other ports: it answers the SSH
    client's greeting with an error page and closes the connection."""

    def __init__(self):
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                                      http.server.BaseHTTPRequestHandler)
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def test_a_server_that_is_not_ssh_closes_the_handshake(device, workdir):
    web = WebServer()
    target = "127.0.0.1:%d" % web.port
    try:
        outcome = lanscry(workdir, "ping", env=dict(sandbox_env(),
                                                    UDM_SSH_ADDRESS="%s@%s" % (USER, target)))
    finally:
        web.close()
    want = ("ssh: %s closed the connection during the SSH handshake: Socket error: disconnected"
            % target)
    assert (outcome.status, outcome.out, outcome.err) == (255, "", "Error: %s\n" % want), outcome


# --- host keys that must not pass -----------------------------------------------------


def sandbox_key():
    return " ".join((sandbox_dir() / "ssh_host_ed25519_key.pub").read_text().split()[:2])


def home_with(workdir, known_hosts):
    """A home whose .ssh/known_hosts is made by known_hosts(path)."""
    home = workdir / "home"
    (home / ".ssh").mkdir(parents=True)
    known_hosts(home / ".ssh" / "known_hosts")
    return home


def other_type_key(path):
    subprocess.run(["ssh-keygen", "-q", "-t", "ecdsa", "-N", "", "-f", str(path.parent / "k")],
                   check=True)
    key = " ".join((path.parent / "k.pub").read_text().split()[:2])
    path.write_text("[127.0.0.1]:%d %s\n" % (ssh_port(), key))


KNOWN_HOSTS_FAULTS = {
    # The right key, recorded for port 22 only: a key belongs to host and port.
    "key-for-another-port": lambda p: p.write_text("127.0.0.1 %s\n" % sandbox_key()),
    # The right key for another host name.
    "key-for-another-host": lambda p: p.write_text("[localhost]:%d %s\n" % (ssh_port(), sandbox_key())),
    # Only a key of another type is known for the host.
    "other-key-type": other_type_key,
    # A revoked key must never pass, even though it is the one the server has.
    "revoked-key": lambda p: p.write_text("@revoked [127.0.0.1]:%d %s\n" % (ssh_port(), sandbox_key())),
    # No .ssh directory at all.
    "no-ssh-directory": lambda p: p.parent.rmdir(),
    # The file cannot be read: a directory in its place, or a dangling link.
    # (Tests run as root, for whom a mode of 000 hides nothing.)
    "unreadable-directory": lambda p: p.mkdir(),
    "dangling-link": lambda p: p.symlink_to(p.parent / "nowhere"),
    # Garbage, and an empty file.
    "garbage": lambda p: p.write_bytes(b"\x00\xff not a known hosts line\n" * 10),
    "empty": lambda p: p.write_text(""),
}


def known_hosts_refusal(fault, known_hosts):
    """The error each fault gives: mostly an unknown key, with how to record it."""
    key = texts.fingerprint(sandbox_dir() / "ssh_host_ed25519_key.pub")
    port = ssh_port()
    if fault == "other-key-type":
        return ("ssh: the host key of 127.0.0.1:%d is not known (ED25519 key %s), but %s:1 records "
                "a key of another type (ecdsa-sha2-nistp256) for it; if the device's keys were "
                "replaced, remove that entry with: ssh-keygen -R '[127.0.0.1]:%d' -f %s"
                % (port, key[1], known_hosts, port, known_hosts))
    if fault == "revoked-key":
        return texts.revoked_key("127.0.0.1", port, key, known_hosts, 1)
    if fault == "unreadable-directory":
        return "ssh: cannot read known hosts file %s: Is a directory" % known_hosts
    return texts.unknown_key("127.0.0.1", port, key, known_hosts)


@pytest.mark.parametrize("fault", sorted(KNOWN_HOSTS_FAULTS))
def test_known_hosts_fault_refuses_login(device, workdir, fault):
    home = home_with(workdir, KNOWN_HOSTS_FAULTS[fault])
    env = dict(sandbox_env(), HOME=str(home))
    outcome = lanscry(workdir, "ping", env=env)
    want = known_hosts_refusal(fault, str(home / ".ssh" / "known_hosts"))
    assert (outcome.status, outcome.out, outcome.err) == (255, "", "Error: %s\n" % want), outcome


def test_known_hosts_with_garbage_around_the_key_still_passes(device, workdir):
    def write(path):
        path.write_bytes(b"# comment\n\n\x00\xff junk line\n"
                         + ("[127.0.0.1]:%d %s\n" % (ssh_port(), sandbox_key())).encode()
                         + b"trailing junk\n")
    home = home_with(workdir, write)
    outcome = lanscry(workdir, "ping", env=dict(sandbox_env(), HOME=str(home)))
    assert (outcome.status, outcome.out, outcome.err) == (0, "success\n", ""), outcome


# --- documents at the limits ------------------------------------------------------------


def test_document_at_the_size_limit(device, workdir):
    # One document of exactly 16 MiB, the largest the server stores.
    limit = 16 * 1024 * 1024
    overhead = len(bson.encode(SON([("_id", 1), ("blob", "")])))
    document = SON([("_id", 1), ("blob", blob(limit - overhead, 7))])
    raw = bson.encode(document)
    assert len(raw) == limit
    device.load_fixture("ace", "big", raw=raw)
    outcome = lanscry(workdir, "dump", "ace", "big")
    assert outcome.status == 0, outcome.err[:500]
    assert json.loads(outcome.out) == [dict(document)]
    outcome = lanscry(workdir, "dump", "--table", "-r", "csv", "ace", "big", "_id")
    assert (outcome.status, outcome.out) == (0, "_id\n1\n")


def nested(depth):
    """depth levels of maps and lists in turn, a text at the bottom."""
    value = "bottom"
    for level in range(depth):
        value = {"d%d" % level: value} if level % 2 else [value]
    return value


def test_deep_nesting(device, workdir):
    # 100 levels below the document, documents and arrays in turn.
    document = {"_id": 1, "deep": nested(100)}
    device.load_fixture("ace", "deep", [document])
    outcome = lanscry(workdir, "dump", "ace", "deep")
    assert outcome.status == 0, outcome
    assert json.loads(outcome.out) == [document]
    outcome = lanscry(workdir, "dump", "-t", "-r", "md", "ace", "deep", "_id")
    assert (outcome.status, outcome.out) == (0, "| _id |\n| ---:|\n| 1 |\n")


def test_nesting_beyond_any_server_fails_cleanly(device, workdir):
    # 100,000 documents inside one another (800 kB): servers store at most
    # 100 levels, so a document like this comes only from a broken or hostile
    # device; it must fail the command, not overflow the stack.
    levels = 100_000
    head = b"".join(struct.pack("<i", 5 + 8 * (levels - 1 - level)) + b"\x03a\x00"
                    for level in range(levels - 1))
    inner = head + struct.pack("<i", 5) + b"\x00" * levels
    device.load_fixture("ace", "deep", raw=raw_document(b"\x10_id\x00" + struct.pack("<i", 1),
                                                        b"\x03d\x00" + inner))
    kept = workdir / "kept.json"
    kept.write_text("keep me\n")
    outcome = lanscry(workdir, "dump", "-o", "kept.json", "ace", "deep")
    assert (outcome.status, outcome.out) == (1, ""), outcome
    assert outcome.err.startswith("Error: BSON document nested more than 200 levels deep\n")
    assert kept.read_text() == "keep me\n"


def test_a_result_left_before_its_end_is_closed_on_the_device(device, workdir):
    # The second document cannot be converted (nested too deep): the dump
    # fails there, with more batches on the device (12 MB, three times what
    # the reading thread fetches ahead), and the cursor the device keeps for
    # them is closed rather than left to time out.
    levels = 300
    head = b"".join(struct.pack("<i", 5 + 8 * (levels - 1 - level)) + b"\x03a\x00"
                    for level in range(levels - 1))
    deep = raw_document(b"\x10_id\x00" + struct.pack("<i", 1),
                        b"\x03d\x00" + head + struct.pack("<i", 5) + b"\x00" * levels)
    plain = [raw_document(b"\x10_id\x00" + struct.pack("<i", i),
                          string_element(b"pad", b"p" * 4000)) for i in range(2, 3002)]
    device.load_fixture("ace", "deep", raw=plain[0] + deep + b"".join(plain[1:]))
    device.configure(first_batch_size=3, batch_size=50)
    device.recorded_commands(clear=True)
    outcome = lanscry(workdir, "dump", "ace", "deep")
    assert (outcome.status, outcome.out) == (1, ""), outcome
    assert outcome.err == "Error: BSON document nested more than 200 levels deep\n", outcome
    sent = [c["command"] for c in device.recorded_commands()]
    assert sent[-1] == "killCursors", sent


def raw_document(*elements):
    body = b"".join(elements) + b"\x00"
    return struct.pack("<i", len(body) + 4) + body


def string_element(key, value):
    return b"\x02" + key + b"\x00" + struct.pack("<i", len(value) + 1) + value + b"\x00"


def test_invalid_utf8_in_strings(device, workdir):
    # Bad bytes in a client's name and hostname: a lone continuation byte, a
    # truncated sequence, an overlong form and a surrogate.
    device.load_fixture("ace", "user", raw=raw_document(
        b"\x10_id\x00" + struct.pack("<i", 1),
        string_element(b"fixed_ip", b"10.0.0.1"),
        string_element(b"name", b"a\x80b"),
        string_element(b"hostname", b"\xe2\x82 \xc0\xaf \xed\xa0\x80"),
        string_element(b"mac", b"m")))
    outcome = lanscry(workdir, "clients")
    assert outcome.status == 0, outcome
    r = "\ufffd"
    hostname = r + r + " " + r + r + " " + r + r + r
    assert outcome.out == (
        "+----------+------+-----------+-----+\n"
        "| FIXED_IP | NAME | HOSTNAME  | MAC |\n"
        "+----------+------+-----------+-----+\n"
        "| 10.0.0.1 | a%sb  | %s | m   |\n"
        "+----------+------+-----------+-----+\n" % (r, hostname))
    outcome = lanscry(workdir, "dump", "ace", "user")
    assert outcome.status == 0, outcome
    assert json.loads(outcome.out)[0]["hostname"] == hostname


def load_collections(count):
    """Creates count collections in one database, over one connection."""
    messages = []
    for i in range(count):
        body = SON([("sandboxLoad", 1), ("db", "many"), ("coll", "c%05d" % i),
                    ("replace", True), ("docs", []), ("$db", "admin")])
        payload = struct.pack("<IB", 0, 0) + bson.encode(body)
        messages.append(struct.pack("<iiii", 16 + len(payload), i + 1, 0, 2013) + payload)
    with socket.create_connection(("127.0.0.1", 27117), timeout=TIMEOUT) as sock:
        reader = threading.Thread(target=lambda: read_replies(sock, count))
        reader.start()
        sock.sendall(b"".join(messages))
        reader.join(TIMEOUT)
        assert not reader.is_alive()


def read_replies(sock, count):
    pending = b""
    replies = 0
    while replies < count:
        chunk = sock.recv(1 << 20)
        assert chunk
        pending += chunk
        while len(pending) >= 4 and len(pending) >= struct.unpack("<i", pending[:4])[0]:
            length = struct.unpack("<i", pending[:4])[0]
            assert bson.decode(pending[21:length])["ok"] == 1
            pending = pending[length:]
            replies += 1


def test_ten_thousand_collections(device, workdir):
    device.clear()
    load_collections(10000)
    outcome = lanscry(workdir, "list", "--style", "light")
    assert outcome.status == 0, outcome.err[:500]
    lines = outcome.out.split("\n")
    assert lines[-1] == ""
    # Only "many" should be there, but another user of the sandbox may have
    # added a database since the clear.
    many = [i for i, line in enumerate(lines) if line[6:] == "many:0MB"]
    assert len(many) == 1, lines[:5]
    first = many[0] + 1
    branch = " " if lines[many[0]].startswith("   └") else "│"
    names = ["c%05d" % i for i in range(10000)]
    assert lines[first:first + 9999] == ["   %s  ├─ %s" % (branch, n) for n in names[:-1]]
    assert lines[first + 9999] == "   %s  └─ %s" % (branch, names[-1])


# --- outputs that cannot take the result ------------------------------------------------


@pytest.mark.parametrize("args", [["ping"], ["clients"], ["dump", "ace", "user"], ["list"]])
def test_standard_output_closed(device, workdir, args):
    # As a shell's ">&-" leaves it: descriptor 1 not open at all.
    outcome = lanscry(workdir, *args, stdout=None, preexec_fn=lambda: os.close(1))
    assert outcome.status == 1, outcome
    assert outcome.err.startswith("Error: write: "), outcome


def test_output_file_on_a_full_disk(device, workdir):
    outcome = lanscry(workdir, "dump", "ace", "user", "-o", "/dev/full")
    assert outcome.status == 1, outcome
    assert outcome.out == ""
    assert outcome.err.startswith("Error: write: "), outcome
