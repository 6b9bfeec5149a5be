"""A bounded load on one tunnel: 50 clients connect through a stand-alone
tunnel (tests/tools/tunnel_probe) at the same moment and each moves a few
megabytes through the sandbox device's database. Every byte must arrive
intact, and once the clients are gone the tunnel must be back to the threads
and descriptors it had before. Every wait is bounded, so a deadlock fails the
test instead of hanging it."""

import os
import socket
import struct
import subprocess
import tempfile
import threading
import time

import bson
import pytest
from bson.son import SON

from conftest import PROBE
from mongo_wire import op_msg, read_reply
from sandbox import USER, device, password, sandbox_env, ssh_port  # noqa: F401 (fixture)

# The tunnel's accepts and sends under fifty clients, on both paths.
pytestmark = pytest.mark.both_paths

CLIENTS = 50
DOCUMENTS = 8
DOCUMENT_SIZE = 256 * 1024  # 2 MiB down per client
NEEDLE_SIZE = 512 * 1024  # half a MiB up, and back down once matched
TIMEOUT = 120


def blob(size, seed):
    return (("%07d;" % seed) * (size // 8 + 1))[:size]


def counts(pid):
    return (len(os.listdir("/proc/%d/task" % pid)), len(os.listdir("/proc/%d/fd" % pid)))


@pytest.fixture
def probe():
    env = dict(sandbox_env(), TUNNEL_PROBE_PASSWORD=password())
    with tempfile.TemporaryFile() as log:
        proc = subprocess.Popen([str(PROBE), "%s@127.0.0.1:%d" % (USER, ssh_port()),
                                 "127.0.0.1:27117"], env=env, stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=log)
        try:
            port = int(proc.stdout.readline())
            yield port, proc, log
        finally:
            if proc.poll() is None:
                proc.stdin.close()
                try:
                    proc.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()


def test_fifty_clients_at_once_through_one_tunnel(device, probe):
    port, proc, log = probe
    documents = [SON([("_id", i), ("blob", blob(DOCUMENT_SIZE, i))]) for i in range(DOCUMENTS)]
    device.load_fixture("ace", "load", documents)
    # A needle comes back only when the server got it intact.
    needles = [blob(NEEDLE_SIZE, 1000 + i) for i in range(CLIENTS)]
    device.load_fixture("ace", "needles", [SON([("_id", i), ("key", n)]) for i, n in enumerate(needles)])
    # The first connection takes the session the tunnel logged in with at
    # start; once it is over, only the tunnel itself is left to count.
    with socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT) as sock:
        sock.sendall(op_msg(1, SON([("ping", 1), ("$db", "admin")])))
        assert bson.decode(read_reply(sock)[17:])["ok"] == 1
    settled = time.monotonic() + 30
    while counts(proc.pid)[0] != 2 and time.monotonic() < settled:
        time.sleep(0.05)
    baseline = counts(proc.pid)

    results, errors = [None] * CLIENTS, []
    go = threading.Barrier(CLIENTS)

    def client(i):
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT) as sock:
                go.wait(timeout=TIMEOUT)
                sock.sendall(op_msg(1, SON([("find", "needles"), ("$db", "ace"),
                                            ("filter", {"key": needles[i]})]))
                             + op_msg(2, SON([("find", "load"), ("$db", "ace"),
                                              ("sort", {"_id": 1})])))
                replies = []
                for request_id in (1, 2):
                    reply = read_reply(sock)
                    assert struct.unpack("<i", reply[4:8])[0] == request_id
                    replies.append(bson.decode(reply[17:]))
                results[i] = replies
        except Exception as e:  # noqa: BLE001 (reported below)
            errors.append((i, repr(e)))

    began = time.monotonic()
    threads = [threading.Thread(target=client, args=(i,)) for i in range(CLIENTS)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(timeout=TIMEOUT)
    took = time.monotonic() - began
    assert not [t for t in threads if t.is_alive()], "clients still waiting: a deadlock"
    assert not errors, errors[:5]
    assert proc.poll() is None, "the tunnel ended"

    for i, (found, loaded) in enumerate(results):
        # Up: the server matched the needle, so it got every byte of it.
        assert found["cursor"]["firstBatch"] == [{"_id": i, "key": needles[i]}]
        # Down: every document, byte for byte.
        assert loaded["cursor"]["firstBatch"] == documents
    moved = CLIENTS * (DOCUMENTS * DOCUMENT_SIZE + 2 * NEEDLE_SIZE) / 1e6
    print("%d clients moved %.0f MB in %.1f s" % (CLIENTS, moved, took))

    # With the clients gone, each forwarded connection ends and lets go of its
    # thread, SSH session and sockets.
    deadline = time.monotonic() + 30
    while counts(proc.pid) != baseline and time.monotonic() < deadline:
        time.sleep(0.1)
    assert counts(proc.pid) == baseline, "threads and descriptors before %s, after %s" % (
        baseline, counts(proc.pid))

    log.seek(0)
    lines = log.read().decode("utf-8", "replace").splitlines()
    # The start's login and the first connection, then one login per client.
    assert sum("accepted connection from" in line for line in lines) == CLIENTS + 1
    assert sum(line.endswith("(1 of 2)") for line in lines) == CLIENTS + 1
    assert not [line for line in lines if "error" in line], lines
