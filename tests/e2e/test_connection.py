"""The connection every command runs in: configuration sources, the SSH tunnel
and the database client, checked with `ping` and a stand-alone tunnel against
the sandbox device."""

import datetime
import itertools
import os
import pathlib
import pwd
import random
import re
import select
import shutil
import socket
import string
import struct
import subprocess
import tempfile
import threading
import time

import bson
import pymongo
import pytest

import login_texts as texts
from conftest import PROBE, run
from delay_proxy import DelayProxy
from mongo_wire import op_msg, read_exactly, read_length, read_reply
from sandbox import USER, device, password, sandbox_dir, sandbox_env, ssh_port  # noqa: F401
from ssh_servers import DB_PORT, ssh_server  # noqa: F401 (fixture)

HEADER = r"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\.\d{6}) "
REFUSED = ("ssh: handshake failed: ssh: unable to authenticate, "
           "attempted methods [password], no supported methods remain")


def server():
    return "127.0.0.1:%d" % ssh_port()


def log_messages(err):
    """The messages of the log lines on standard error, each checked for its
    header (local time, now) and its single line feed."""
    assert err.endswith("\n"), err
    messages = []
    now = datetime.datetime.now()
    for line in err[:-1].split("\n"):
        match = re.match(HEADER, line)
        assert match, line
        stamp = datetime.datetime.strptime(match.group(1), "%Y/%m/%d %H:%M:%S.%f")
        assert abs((now - stamp).total_seconds()) < 120, line
        messages.append(line[match.end():])
    return messages


def env_without_udm(**extra):
    env = {k: v for k, v in sandbox_env().items() if not k.startswith("UDM_")}
    env.update(extra)
    return env


@pytest.fixture
def workdir():
    with tempfile.TemporaryDirectory(prefix="lanscry-conn-") as path:
        yield pathlib.Path(path)


# --- ping -------------------------------------------------------------------------


@pytest.mark.both_paths
def test_ping_prints_success(device, workdir):
    outcome = run("ping", env=sandbox_env(), cwd=workdir)
    assert (outcome.status, outcome.out, outcome.err) == (0, "success\n", "")


@pytest.mark.both_paths
def test_ping_debug_logs_one_forwarded_connection(device, workdir):
    outcome = run("ping", "--debug", env=sandbox_env(), cwd=workdir)
    assert (outcome.status, outcome.out) == (0, "success\n")
    messages = log_messages(outcome.err)
    assert len(messages) == 5, messages
    listening = re.fullmatch(r"accepting connections at 127\.0\.0\.1:(\d+)", messages[0])
    accepted = re.fullmatch(r"accepted connection from 127\.0\.0\.1:(\d+)", messages[3])
    assert listening and accepted, messages
    local, peer = listening.group(1), accepted.group(1)
    assert int(local) != 0
    # The login and the channel come first: the database client connects
    # only once the device is known to be reachable.
    assert messages[1:3] == [
        "connected to %s (1 of 2)" % server(),
        "connected to 127.0.0.1:27117 (2 of 2)",
    ]
    assert messages[4] == "127.0.0.1:%s -> 127.0.0.1:%s -> %s -> 127.0.0.1:27117" % (peer, local, server())


# What each round trip of `ping` waits for, in order, on a link where every
# answer takes a whole round trip.
PING_ROUND_TRIPS = [
    "TCP handshake",
    "key exchange: the server's version and algorithms",
    "key exchange: the server's key share",
    "authentication service accepted",
    "password accepted (no \"none\" probe first)",
    "forwarding channel opened",
    "database handshake (hello)",
    "ping answered (the process ends without ending its database session)",
]


@pytest.mark.both_paths
def test_ping_round_trips_on_a_long_link(device, workdir):
    # One way 0.3 s: a client's own work between an answer and its next
    # request stays well below it, and so does the gap between requests
    # sent at once.
    with DelayProxy(("127.0.0.1", ssh_port()), one_way=0.3) as proxy:
        home = workdir / "home"
        (home / ".ssh").mkdir(parents=True)
        known = (sandbox_dir() / "home" / ".ssh" / "known_hosts").read_text()
        (home / ".ssh" / "known_hosts").write_text(
            known.replace("]:%d " % ssh_port(), "]:%d " % proxy.port))
        env = sandbox_env()
        env.update(HOME=str(home), UDM_SSH_ADDRESS="%s@127.0.0.1:%d" % (USER, proxy.port))
        outcome = run("ping", env=env, cwd=workdir)
        assert (outcome.status, outcome.out, outcome.err) == (0, "success\n", "")
        bursts = proxy.round_trips()
    steps = PING_ROUND_TRIPS + ["?"] * len(bursts)
    timeline = "\n".join("%6.2f s: %d writes, after: %s" % (b[0] - bursts[0][0], len(b), step)
                         for b, step in zip(bursts, steps))
    assert len(bursts) == len(PING_ROUND_TRIPS), timeline
    # The database saw only what the count above allows for.
    assert [c["command"] for c in device.recorded_commands()] == ["isMaster", "ping"]


# --- refused logins: one error line, exit status 255 --------------------------------


def refused_home(kind):
    """A home whose known_hosts lacks the sandbox's key, or holds another one."""
    home = pathlib.Path(tempfile.mkdtemp(prefix="lanscry-home-"))
    (home / ".ssh").mkdir()
    if kind == "changed":
        subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", str(home / "key")],
                       check=True)
        key = " ".join((home / "key.pub").read_text().split()[:2])
        (home / ".ssh" / "known_hosts").write_text("# the device\n[127.0.0.1]:%d %s\n" % (ssh_port(), key))
    return home


def refused_cases(case, env):
    """The environment change of each case and the error line it must give."""
    port = ssh_port()
    if case == "password":
        env["UDM_SSH_PASSWORD"] = "wrong-" + password()
        return texts.refused("%s@%s" % (USER, server()), ["password"],
                             "the password from UDM_SSH_PASSWORD was not accepted")
    if case == "user":
        env["UDM_SSH_ADDRESS"] = "nobody@" + server()
        return texts.refused("nobody@%s" % server(), ["password"],
                             "the password from UDM_SSH_PASSWORD was not accepted")
    if case == "no-password":
        del env["UDM_SSH_PASSWORD"]
        return texts.refused("%s@%s" % (USER, server()), ["password"], texts.NO_PASSWORD)
    if case == "unknown-key":
        env["HOME"] = str(refused_home("unknown"))
        return texts.unknown_key("127.0.0.1", port, texts.fingerprint(sandbox_key_file()),
                                 env["HOME"] + "/.ssh/known_hosts")
    if case == "changed-key":
        env["HOME"] = str(refused_home("changed"))
        return texts.changed_key("127.0.0.1", port, texts.fingerprint(sandbox_key_file()),
                                 env["HOME"] + "/.ssh/known_hosts", 2)
    assert case == "port"
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        closed = s.getsockname()[1]
    env["UDM_SSH_ADDRESS"] = "%s@127.0.0.1:%d" % (USER, closed)
    return "ssh: cannot connect to 127.0.0.1:%d: Connection refused" % closed


def sandbox_key_file():
    return sandbox_dir() / "ssh_host_ed25519_key.pub"


@pytest.mark.parametrize("case", ["password", "user", "no-password", "unknown-key", "changed-key", "port"])
@pytest.mark.parametrize("debug", [False, True])
def test_refused_login_says_why_and_exits_255(device, workdir, case, debug):
    env = sandbox_env()
    want = refused_cases(case, env)
    try:
        outcome = run("ping", *(["--debug"] if debug else []), env=env, cwd=workdir)
    finally:
        if case.endswith("-key"):
            shutil.rmtree(env["HOME"])
    assert (outcome.status, outcome.out) == (255, ""), outcome
    if not debug:
        assert outcome.err == "Error: %s\n" % want
        return
    # The log lines, then the error line.
    log, error = outcome.err[:-1].rsplit("\n", 1)
    assert error == "Error: " + want
    messages = log_messages(log + "\n")
    assert len(messages) == 2, messages
    assert re.fullmatch(r"accepting connections at 127\.0\.0\.1:\d+", messages[0])
    address = server() if case != "port" else env["UDM_SSH_ADDRESS"].split("@")[1]
    # A refused login logs the SSH client's own words; the rest log what
    # the user is told.
    logged = REFUSED if case in ("password", "user", "no-password") else want
    assert messages[1] == "server dial %s error: %s" % (address, logged)
    assert password() not in outcome.err


def test_hashed_known_hosts_entry_is_accepted(device, workdir):
    home = workdir / "home"
    (home / ".ssh").mkdir(parents=True)
    known = home / ".ssh" / "known_hosts"
    shutil.copy(sandbox_dir() / "home" / ".ssh" / "known_hosts", known)
    subprocess.run(["ssh-keygen", "-q", "-H", "-f", str(known)], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    assert known.read_text().startswith("|1|")
    outcome = run("ping", env=dict(sandbox_env(), HOME=str(home)), cwd=workdir)
    assert (outcome.status, outcome.out, outcome.err) == (0, "success\n", "")


def test_home_unset_uses_the_account_home(device, workdir):
    env = sandbox_env()
    del env["HOME"]
    outcome = run("ping", env=env, cwd=workdir)
    # The account's own known_hosts does not know the sandbox.
    known = pwd.getpwuid(os.getuid()).pw_dir + "/.ssh/known_hosts"
    want = texts.unknown_key("127.0.0.1", ssh_port(), texts.fingerprint(sandbox_key_file()), known)
    assert (outcome.status, outcome.out, outcome.err) == (255, "", "Error: %s\n" % want)


# --- configuration sources ----------------------------------------------------------


def good_address():
    return "%s@%s" % (USER, server())


def bad_address():
    return "%s@127.0.0.1:1" % USER


def ping(workdir, env, *flags, dotenv=None):
    if dotenv is not None:
        (workdir / ".env").write_text(dotenv)
    return run("ping", "--debug", *flags, env=env, cwd=workdir)


def assert_success(outcome):
    assert (outcome.status, outcome.out) == (0, "success\n"), outcome


def assert_dialled(outcome, address, refused=None):
    assert outcome.status == 255, outcome
    log, error = outcome.err[:-1].rsplit("\n", 1)
    dial = [m for m in log_messages(log + "\n") if m.startswith("server dial ")]
    assert len(dial) == 1 and dial[0].startswith("server dial %s error: " % address), dial
    if refused:
        assert dial[0] == "server dial %s error: %s" % (address, REFUSED)
        assert error == "Error: " + texts.refused("%s@%s" % (USER, address), ["password"], refused)


def test_dotenv_supplies_address_and_password(device, workdir):
    dotenv = ("# the sandbox\n"
              "export UDM_SSH_ADDRESS: %s\n"
              "UDM_SSH_PASSWORD=\"%s\" # its secret\n") % (good_address(), password())
    assert_success(ping(workdir, env_without_udm(), dotenv=dotenv))


def test_environment_beats_dotenv(device, workdir):
    dotenv = "UDM_SSH_ADDRESS=%s\nUDM_SSH_PASSWORD=wrong\n" % bad_address()
    assert_success(ping(workdir, sandbox_env(), dotenv=dotenv))


def test_flags_beat_environment(device, workdir):
    env = env_without_udm(UDM_SSH_ADDRESS=bad_address(), UDM_SSH_PASSWORD="wrong")
    assert_success(ping(workdir, env, "-a", good_address(), "--password", password()))


def test_flag_beats_dotenv(device, workdir):
    dotenv = "UDM_SSH_ADDRESS=%s\nUDM_SSH_PASSWORD=%s\n" % (good_address(), password())
    assert_dialled(ping(workdir, env_without_udm(), "--address", bad_address(), dotenv=dotenv),
                   "127.0.0.1:1")


def test_dotenv_with_a_bad_line_sets_nothing(device, workdir):
    dotenv = "UDM_SSH_PASSWORD=%s\nno separator here\n" % password()
    assert_dialled(ping(workdir, env_without_udm(), "-a", good_address(), dotenv=dotenv),
                   server(), refused=texts.NO_PASSWORD)


def test_empty_variable_blocks_dotenv(device, workdir):
    dotenv = "UDM_SSH_PASSWORD=%s\n" % password()
    env = env_without_udm(UDM_SSH_PASSWORD="")
    assert_dialled(ping(workdir, env, "-a", good_address(), dotenv=dotenv), server(),
                   refused=texts.NO_PASSWORD)


def test_dotenv_key_without_prefix_is_not_read(device, workdir):
    dotenv = "UDM_SSH_ADDRESS=%s\nSSH_PASSWORD=%s\n" % (good_address(), password())
    assert_dialled(ping(workdir, env_without_udm(), dotenv=dotenv), server(),
                   refused=texts.NO_PASSWORD)


@pytest.mark.parametrize("source,flags,variables,dotenv", [
    ("--password", ["-p", "wrong"], {}, None),
    ("UDM_SSH_PASSWORD", [], {"UDM_SSH_PASSWORD": "wrong"}, None),
    (".env", [], {}, "UDM_SSH_PASSWORD=wrong\n"),
])
def test_refused_login_names_where_the_password_came_from(device, workdir, source, flags, variables,
                                                           dotenv):
    env = env_without_udm(UDM_SSH_ADDRESS=good_address(), **variables)
    assert_dialled(ping(workdir, env, *flags, dotenv=dotenv), server(),
                   refused="the password from %s was not accepted" % source)


# --- the tunnel itself, through a stand-alone tunnel ----------------------------------


@pytest.fixture
def probe():
    """A tunnel from a local port to the device's database (tests/tools/tunnel_probe)."""
    env = dict(sandbox_env(), TUNNEL_PROBE_PASSWORD=password())
    proc = subprocess.Popen([str(PROBE), good_address(), "127.0.0.1:27117"], env=env,
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    port = int(proc.stdout.readline())
    yield port, proc
    if proc.poll() is None:
        proc.stdin.close()
        proc.wait(timeout=10)


def blob(size, seed):
    rng = random.Random(seed)
    return "".join(rng.choices(string.ascii_letters + string.digits, k=size))


@pytest.mark.both_paths
def test_tunnel_carries_megabytes_both_ways_at_once(device, probe):
    port, proc = probe
    docs = [{"_id": i, "blob": blob(512 * 1024, i)} for i in range(4)]
    device.load_fixture("ace", "bulk", docs)
    needles = [blob(1024 * 1024, 100 + i) for i in range(6)]
    with socket.create_connection(("127.0.0.1", port), timeout=120) as sock:
        replies = []

        def receive():
            for _ in needles:
                replies.append(read_reply(sock))

        reader = threading.Thread(target=receive)
        reader.start()
        # Every request goes out while the replies to the earlier ones stream
        # back: ~6 MB up and ~12 MB down through one forwarded connection.
        for i, needle in enumerate(needles, 1):
            sock.sendall(op_msg(i, {"find": "bulk", "$db": "ace",
                                    "filter": {"$or": [{"blob": needle}, {"_id": {"$gte": 0}}]},
                                    "sort": {"_id": 1}}))
        reader.join(timeout=120)
        assert not reader.is_alive()
    assert len(replies) == len(needles)
    for i, reply in enumerate(replies, 1):
        response_to = struct.unpack("<i", reply[4:8])[0]
        assert response_to == i
        body = bson.decode(reply[17:])
        assert body["ok"] == 1, body
        assert body["cursor"]["firstBatch"] == docs
    sent = [find["filter"]["$or"][0]["blob"] for find in device.recorded_finds()]
    assert sent == needles


def first_difference(got, want):
    return next(i for i, (a, b) in enumerate(zip(got, want)) if a != b)


@pytest.mark.both_paths
def test_tunnel_keeps_every_byte_for_a_slow_reader(device, probe):
    port, _ = probe
    # More than the kernel buffers hold on the way (up to 4 MiB each side).
    docs = [{"_id": i, "blob": blob(1024 * 1024, 200 + i)} for i in range(12)]
    device.load_fixture("ace", "bulk", docs)
    request = op_msg(1, {"find": "bulk", "$db": "ace", "filter": {}, "sort": {"_id": 1}})
    # The reply as the database itself sends it, read from it directly: the
    # tunnel must hand on the same bytes, but for the number the server gives
    # each message (bytes 4 to 7).
    with socket.create_connection(("127.0.0.1", DB_PORT), timeout=60) as direct:
        direct.sendall(request)
        length = read_length(direct)
        expected = struct.pack("<i", length) + read_exactly(direct, length - 4)
    sock = socket.socket()
    # Bytes lost on the way show at the first read that brings other bytes
    # than those expected there, or as a read that waits past this bound.
    sock.settimeout(10)
    # A small receive buffer and small, paced reads: the tunnel's writes to
    # the client keep finding the socket full while the server's data streams in.
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 8192)
    sock.connect(("127.0.0.1", port))
    with sock:
        sock.sendall(request)
        received = bytearray(read_exactly(sock, 8))
        assert received[:4] == expected[:4], "length %r, not %r" % (received[:4], expected[:4])
        expected = expected[:4] + received[4:8] + expected[8:]
        for reads in itertools.count():
            if len(received) == len(expected):
                break
            chunk = sock.recv(min(5000, len(expected) - len(received)))
            assert chunk, "the tunnel closed after %d of %d bytes" % (len(received), len(expected))
            want = expected[len(received):len(received) + len(chunk)]
            assert chunk == want, "byte %d differs (of %d)" % (
                len(received) + first_difference(chunk, want), len(expected))
            received += chunk
            if reads % 16 == 0:
                time.sleep(0.002)
    body = bson.decode(bytes(received[21:]))
    assert body["cursor"]["firstBatch"] == docs


@pytest.mark.both_paths
def test_tunnel_serves_parallel_connections(device, probe):
    port, proc = probe
    docs = [{"_id": i, "blob": blob(256 * 1024, i)} for i in range(8)]
    device.load_fixture("ace", "bulk", docs)
    results, errors = [], []

    def fetch():
        try:
            with pymongo.MongoClient("127.0.0.1", port, directConnection=True,
                                     serverSelectionTimeoutMS=20000, maxPoolSize=1) as client:
                results.append(list(client.ace.bulk.find({}).sort("_id")))
        except Exception as e:  # noqa: BLE001 (reported below)
            errors.append(e)

    threads = [threading.Thread(target=fetch) for _ in range(3)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(timeout=120)
    assert not errors and len(results) == 3
    assert all(r == docs for r in results)
    proc.stdin.close()
    assert proc.wait(timeout=10) == 0
    messages = log_messages(proc.stderr.read().decode())
    # Closing ends each connection without a copy error, except that this
    # client library may reset a monitoring socket with a reply still unread.
    assert not [m for m in messages
                if "copy" in m and not m.endswith("Connection reset by peer")], messages
    logins = [m for m in messages if m == "connected to %s (1 of 2)" % server()]
    assert len(logins) == len([m for m in messages if m.startswith("accepted connection")]) >= 3


def test_refused_channel_names_the_reason(device):
    env = dict(sandbox_env(), TUNNEL_PROBE_PASSWORD=password())
    proc = subprocess.Popen([str(PROBE), good_address(), "127.0.0.1:1"], env=env,
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    assert proc.wait(timeout=30) == 255
    assert proc.stdout.read() == b""
    log, error = proc.stderr.read().decode()[:-1].rsplit("\n", 1)
    messages = log_messages(log + "\n")
    # The sandbox sshd permits 127.0.0.1:27117 only and refuses with OpenSSH's
    # "open failed".
    assert messages[-1] == ("remote dial 127.0.0.1:1 error: "
                            "ssh: rejected: administratively prohibited (open failed)")
    assert messages[-2] == "connected to %s (1 of 2)" % server()
    assert error == "error: " + texts.refused_forwarding("127.0.0.1:1",
                                                         "administratively prohibited (open failed)")


def test_channel_to_where_nothing_listens_says_so(device, ssh_server, tmp_path):
    server = ssh_server("forward-anywhere")
    server.write_known_hosts(tmp_path)
    # Bound but not listening: a connection there is refused, and no other
    # process can take the port meanwhile.
    with socket.socket() as closed:
        closed.bind(("127.0.0.1", 0))
        remote = "127.0.0.1:%d" % closed.getsockname()[1]
        env = dict(sandbox_env(), HOME=str(tmp_path), TUNNEL_PROBE_PASSWORD=password())
        probe = subprocess.run([str(PROBE), server.address(), remote], env=env,
                               stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    assert (probe.returncode, probe.stdout) == (255, b""), probe
    log, error = probe.stderr.decode()[:-1].rsplit("\n", 1)
    # The log keeps the server's reason and words.
    assert log_messages(log + "\n")[-1] == (
        "remote dial %s error: ssh: rejected: connect failed (Connection refused)" % remote)
    assert error == "error: " + texts.nothing_answers(remote)


def unanswered_port():
    """A listening socket whose queue is full (one connection, never
    accepted, where it holds none): the kernel drops further connection
    requests, so a connection there waits for an answer that never comes.
    Returns the listener and the queued connection, to be closed."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(0)
    queued = socket.create_connection(listener.getsockname(), timeout=10)
    return listener, queued


def test_forwarding_the_device_never_answers_names_the_limit(device, ssh_server, tmp_path):
    # The server answers a request for a channel once its own connection to
    # the target is made or has failed; this target never answers it.
    server = ssh_server("forward-anywhere")
    server.write_known_hosts(tmp_path)
    listener, queued = unanswered_port()
    remote = "127.0.0.1:%d" % listener.getsockname()[1]
    try:
        env = dict(sandbox_env(), HOME=str(tmp_path), TUNNEL_PROBE_PASSWORD=password())
        probe = subprocess.run([str(PROBE), server.address(), remote], env=env,
                               stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    finally:
        queued.close()
        listener.close()
    assert (probe.returncode, probe.stdout) == (255, b""), probe
    log, error = probe.stderr.decode()[:-1].rsplit("\n", 1)
    want = "ssh: the device did not answer the request to forward to %s within 10 s" % remote
    assert log_messages(log + "\n")[-1] == "remote dial %s error: %s" % (remote, want)
    assert error == "error: " + want


class CuttableLink:
    """A TCP relay from a local port to target for one connection, which the
    test cuts when it chooses: to the client, the server has ended the
    connection."""

    def __init__(self, target):
        self._listener = socket.create_server(("127.0.0.1", 0))
        self.port = self._listener.getsockname()[1]
        self._target = target
        self._sockets = []
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        try:
            client, _ = self._listener.accept()
            server = socket.create_connection(self._target, timeout=10)
        except OSError:
            return
        server.settimeout(None)
        self._sockets += [client, server]
        for source, sink in ((client, server), (server, client)):
            threading.Thread(target=self._carry, args=(source, sink), daemon=True).start()

    @staticmethod
    def _carry(source, sink):
        try:
            while data := source.recv(65536):
                sink.sendall(data)
        except OSError:
            pass

    def cut(self, reset=False):
        """Ends both connections, with a reset (RST) in place of an orderly
        end (FIN) when reset is true."""
        self._listener.close()
        for sock in self._sockets:
            if sock.fileno() < 0:
                continue
            if reset:
                sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            # Wakes the thread that reads the socket, which would otherwise
            # hold it open past close; with a reset, sends nothing yet.
            try:
                sock.shutdown(socket.SHUT_RD if reset else socket.SHUT_RDWR)
            except OSError:
                pass  # the other side has gone already
        for sock in self._sockets:
            sock.close()


def read_line_with(stream, text, timeout):
    """The lines of stream up to the first holding text; fails after timeout."""
    deadline = time.monotonic() + timeout
    lines = []
    while not lines or text not in lines[-1]:
        left = deadline - time.monotonic()
        assert left > 0 and select.select([stream], [], [], left)[0], (
            "no line with %r within %d s: %r" % (text, timeout, lines))
        line = stream.readline().decode()
        assert line, "no line with %r before the end: %r" % (text, lines)
        lines.append(line)
    return lines


@pytest.mark.parametrize("reset,words", [
    (False, "Socket error: disconnected"),
    (True, "Socket error: Connection reset by peer"),
])
@pytest.mark.both_paths
def test_forwarding_the_device_ends_is_reported_as_ended(device, ssh_server, tmp_path, reset,
                                                         words):
    # The device ends the connection while the request for the channel waits
    # for its answer (the device's own connection to the target never
    # completes): that is said at once, in libssh's words for a connection
    # that ended, not as a request left unanswered once the time limit has
    # passed.
    server = ssh_server("forward-anywhere")
    link = CuttableLink((server.host, server.port))
    known_hosts = tmp_path / ".ssh" / "known_hosts"
    known_hosts.parent.mkdir(mode=0o700)
    known_hosts.write_text("[127.0.0.1]:%d %s\n" % (link.port, server.host_keys()[0]))
    listener, queued = unanswered_port()
    remote = "127.0.0.1:%d" % listener.getsockname()[1]
    env = dict(sandbox_env(), HOME=str(tmp_path), TUNNEL_PROBE_PASSWORD=password())
    # Unbuffered, so that what select finds ready is what readline reads.
    probe = subprocess.Popen([str(PROBE), "%s@127.0.0.1:%d" % (USER, link.port), remote], env=env,
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             bufsize=0)
    try:
        logged = read_line_with(probe.stderr, "connected to 127.0.0.1:%d (1 of 2)" % link.port, 20)
        time.sleep(0.5)  # the request for the channel is on its way, then waits
        link.cut(reset)
        cut = time.monotonic()
        status = probe.wait(timeout=30)
        waited = time.monotonic() - cut
        rest = probe.stderr.read().decode()
    finally:
        if probe.poll() is None:
            probe.kill()
            probe.wait()
        link.cut()
        queued.close()
        listener.close()
    log, error = ("".join(logged) + rest)[:-1].rsplit("\n", 1)
    want = "ssh: cannot open a channel to %s on the device: %s" % (remote, words)
    assert (status, error) == (255, "error: " + want), log
    assert log_messages(log + "\n")[-1] == "remote dial %s error: %s" % (remote, words)
    # Said when the device ends the connection, not once the request's 10 s
    # limit has passed.
    assert waited < 8, waited
