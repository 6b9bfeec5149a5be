"""The servers of ssh_servers.py, checked with the real OpenSSH client: each
offers the login methods, host key, algorithms and forwarding its name
promises, and a login through it reaches the sandbox database.

The client reads no configuration, trusts only the known_hosts file the
server module wrote (StrictHostKeyChecking=yes) and logs verbosely to a file
the checks read.
"""

import contextlib
import os
import signal
import socket
import subprocess
import time

import bson
import pexpect
import pytest

from mongo_wire import op_msg, read_reply
from sandbox import USER, password
from ssh_servers import (DB_PORT, TIMEOUT_S, agent_add, dropbear_server, make_key,  # noqa: F401
                         ssh_agent, ssh_server)

# The methods each server lists after the client's "none" request.
OFFERED = {
    "password": "password",
    "kbdint": "publickey,keyboard-interactive",
    "publickey": "publickey",
    "rsa-only": "password",
    "ecdsa-only": "password",
    "ipv6": "password",
    "legacy": "password",
    "no-forwarding": "password",
    "dropbear": "publickey,password",
    # Two-step servers list only the first step's method at first.
    "password+key": "password",
    "key+kbdint": "publickey",
    "kbdint+key": "keyboard-interactive",
    "password+question": "password,keyboard-interactive",
}

# The method name OpenSSH reports for each way of logging in (for two steps,
# "first+second", the second).
METHOD = {"password": "password", "kbdint": "keyboard-interactive", "key": "publickey",
          "agent": "publickey"}
STEP_METHOD = {"password": "password", "kbdint": "keyboard-interactive", "key": "publickey"}

PASSPHRASE = "correct horse"


@pytest.fixture
def start(request, ssh_server):
    """start(name): a started OpenSSH variant, or Dropbear for "dropbear"."""
    def start(name):
        if name == "dropbear":
            return request.getfixturevalue("dropbear_server")
        return ssh_server(name)
    return start


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Client:
    """The OpenSSH client of one test, for one server."""

    def __init__(self, server, home):
        self.server = server
        self.home = home
        self.known_hosts = server.write_known_hosts(home)
        self.log_path = home / "ssh.log"

    def argv(self, *options):
        """An ssh command line; `options` come first, so they win."""
        return ["ssh", *options, "-F", "/dev/null", "-v", "-E", str(self.log_path),
                "-o", "UserKnownHostsFile=%s" % self.known_hosts,
                "-o", "GlobalKnownHostsFile=/dev/null",
                "-o", "StrictHostKeyChecking=yes",
                "-o", "IdentityAgent=none",
                "-o", "NumberOfPasswordPrompts=1",
                "-o", "ConnectTimeout=%d" % TIMEOUT_S,
                "-p", str(self.server.port), "%s@%s" % (USER, self.server.host)]

    def log_lines(self):
        try:
            return self.log_path.read_text(errors="replace").splitlines()
        except FileNotFoundError:
            return []

    def logs(self):
        """Both sides' logs, for failure messages."""
        return "--- client ---\n%s\n--- server ---\n%s" % (
            "\n".join(self.log_lines()), self.server.log())

    def offered(self):
        """The methods the server listed first."""
        prefix = "debug1: Authentications that can continue: "
        return next((line[len(prefix):] for line in self.log_lines() if line.startswith(prefix)), None)


class Login:
    """One `ssh -N -L` run: logs in `how` ("password" through sshpass,
    "kbdint" answering the prompt, "key"/"agent" with what `options` name),
    then forwards a local port to `target`."""

    def __init__(self, client, how, secret="", options=(), target=("127.0.0.1", DB_PORT)):
        self.client = client
        self.local = free_port()
        argv = client.argv(*options, "-N", "-o", "ExitOnForwardFailure=yes",
                           "-L", "127.0.0.1:%d:%s:%d" % (self.local, *target))
        env = {k: v for k, v in os.environ.items() if k != "SSH_AUTH_SOCK"}
        env.update(HOME=str(client.home), SSHPASS=secret)
        if "kbdint" in steps(how):
            self._child = pexpect.spawn(argv[0], argv[1:], env=env, timeout=TIMEOUT_S, encoding="utf-8")
            self._child.expect("Password: ")
            self._child.sendline(secret)
        else:
            if "password" in steps(how):
                argv = ["sshpass", "-e", *argv]
            # A group of its own, so ssh ends with sshpass even if a signal
            # sshpass should pass on goes astray.
            self._child = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                           start_new_session=True)

    def _running(self):
        if isinstance(self._child, pexpect.spawn):
            return self._child.isalive()
        return self._child.poll() is None

    def forwarding(self):
        """Waits until the local port listens (True) or ssh exits (False)."""
        deadline = time.monotonic() + TIMEOUT_S
        while self._running():
            try:
                socket.create_connection(("127.0.0.1", self.local), timeout=1).close()
                return True
            except OSError:
                if time.monotonic() > deadline:
                    pytest.fail("ssh neither forwarded nor exited\n" + self.client.logs())
                time.sleep(0.05)
        return False

    def end(self):
        if isinstance(self._child, pexpect.spawn):
            self._child.close(force=True)
            return
        if self._child.returncode is not None:
            return
        group = self._child.pid
        os.killpg(group, signal.SIGTERM)
        # Watch the leader without reaping it: while it stays unreaped its id
        # cannot be reused, so the KILL below reaches only what this run started.
        deadline = time.monotonic() + TIMEOUT_S
        while (os.waitid(os.P_PID, group, os.WEXITED | os.WNOHANG | os.WNOWAIT) is None
               and time.monotonic() < deadline):
            time.sleep(0.05)
        os.killpg(group, signal.SIGKILL)
        self._child.wait()


@contextlib.contextmanager
def login(*args, **kwargs):
    session = Login(*args, **kwargs)
    try:
        yield session
    finally:
        session.end()


def greeting(port):
    """Greets the database through the forwarded port (isMaster: every
    version knows it, hello only 4.4 on); returns the reply document."""
    with socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT_S) as sock:
        sock.sendall(op_msg(1, {"isMaster": 1, "$db": "admin"}))
        reply = read_reply(sock)
    # requestID, responseTo, opCode, flagBits, then a kind-0 section.
    return bson.decode(reply[17:])


def steps(how):
    """The ways of a login `how`: "password+key" is a password, then a key."""
    return how.split("+")


@contextlib.contextmanager
def credentials(how, server, tmp_path):
    """The secret and ssh options for logging in `how`, set up on `server`."""
    if how in ("password", "kbdint"):
        yield password(), ()
    elif len(steps(how)) == 2:
        key = make_key(tmp_path / "keys")
        server.authorize(str(key) + ".pub")
        yield password(), ("-i", str(key), "-o", "IdentitiesOnly=yes")
    elif how == "key":
        key = make_key(tmp_path / "keys")
        server.authorize(str(key) + ".pub")
        yield "", ("-i", str(key), "-o", "IdentitiesOnly=yes", "-o", "PreferredAuthentications=publickey")
    elif how == "agent":
        key = make_key(tmp_path / "keys", passphrase=PASSPHRASE)
        server.authorize(str(key) + ".pub")
        with ssh_agent() as sock:
            agent_add(sock, key, passphrase=PASSPHRASE)
            yield "", ("-o", "IdentityAgent=" + sock, "-o", "PreferredAuthentications=publickey")
    else:
        raise ValueError(how)


def preferred(how):
    if how in ("key", "agent"):
        return ()
    return ("-o", "PreferredAuthentications=" + ",".join(STEP_METHOD[step] for step in steps(how)))


def authenticated_line(server, how):
    method = METHOD.get(how) or STEP_METHOD[steps(how)[-1]]
    return 'Authenticated to %s ([%s]:%d) using "%s".' % (server.host, server.host, server.port, method)


# --- logins --------------------------------------------------------------------------

LOGINS = [
    ("password", "password"),
    ("kbdint", "kbdint"),
    ("publickey", "key"),
    ("publickey", "agent"),
    ("rsa-only", "password"),
    ("ecdsa-only", "password"),
    ("ipv6", "password"),
    ("legacy", "password"),
    ("dropbear", "password"),
    ("password+key", "password+key"),
    ("key+kbdint", "key+kbdint"),
    ("kbdint+key", "kbdint+key"),
    ("password+question", "password"),
]


@pytest.mark.parametrize("name,how", LOGINS)
def test_login_forwards_to_the_database(start, tmp_path, name, how):
    server = start(name)
    client = Client(server, tmp_path)
    with credentials(how, server, tmp_path) as (secret, options):
        with login(client, how, secret, options + preferred(how)) as session:
            assert session.forwarding(), client.logs()
            assert greeting(session.local)["ok"] == 1, client.logs()
    assert client.offered() == OFFERED[name], client.logs()
    lines = client.log_lines()
    assert authenticated_line(server, how) in lines, client.logs()
    # The first of two steps is a partial success, on both sides.
    if len(steps(how)) == 2:
        first = STEP_METHOD[steps(how)[0]]
        assert 'Authenticated using "%s" with partial success.' % first in lines, client.logs()
        assert any(line.startswith("Partial %s" % first) for line in server.log().splitlines())


REFUSED = [
    # server, how, secret, what the server logs (None: it never got that far)
    ("password", "password", "wrong", "Failed password for %s from 127.0.0.1 port " % USER),
    ("kbdint", "kbdint", "wrong", "Failed keyboard-interactive/pam for %s from 127.0.0.1 port " % USER),
    ("kbdint", "password", None, None),  # no password method: nothing to try
    ("publickey", "key", None, "Failed publickey for %s from 127.0.0.1 port " % USER),
    ("dropbear", "password", "wrong", "Bad password attempt for '%s' from 127.0.0.1:" % USER),
]


@pytest.mark.parametrize("name,how,secret,server_says", REFUSED)
def test_refused_login(start, tmp_path, name, how, secret, server_says):
    server = start(name)
    client = Client(server, tmp_path)
    options = preferred(how)
    if how == "key":  # a key the server was never told about
        options += ("-i", str(make_key(tmp_path / "keys")), "-o", "IdentitiesOnly=yes")
    with login(client, how, secret or "", options) as session:
        assert not session.forwarding(), client.logs()
    lines = client.log_lines()
    assert lines[-1] == "%s@%s: Permission denied (%s)." % (USER, server.host, OFFERED[name]), client.logs()
    assert not any(line.startswith("Authenticated to") for line in lines), client.logs()
    # Dropbear opens its lines with a pid and a time.
    server_lines = server.log().splitlines()
    if server_says is None:
        assert not any("Failed " in line for line in server_lines), client.logs()
    else:
        assert any(server_says in line for line in server_lines), client.logs()


def test_impatient_server_ends_the_login_at_the_first_refusal(ssh_server, tmp_path):
    server = ssh_server("impatient")
    client = Client(server, tmp_path)
    with login(client, "password", "wrong", preferred("password")) as session:
        assert not session.forwarding(), client.logs()
    assert client.offered() == "publickey,password", client.logs()
    assert ("Received disconnect from 127.0.0.1 port %d:2: Too many authentication failures"
            % server.port) in client.log_lines(), client.logs()


# --- host keys and addresses ----------------------------------------------------------

HOST_KEYS = [
    # server, key type as ssh-keygen -l names it, bits
    ("password", "ED25519", 256),
    ("kbdint", "ED25519", 256),
    ("publickey", "ED25519", 256),
    ("rsa-only", "RSA", 3072),
    ("ecdsa-only", "ECDSA", 256),
    ("ipv6", "ED25519", 256),
    ("legacy", "ED25519", 256),
    ("no-forwarding", "ED25519", 256),
    ("dropbear", "ED25519", 256),
]


@pytest.mark.parametrize("name,kind,bits", HOST_KEYS)
def test_known_hosts_line_is_the_presented_key(start, tmp_path, name, kind, bits):
    server = start(name)
    scan = subprocess.run(["ssh-keyscan", "-T", str(TIMEOUT_S), "-p", str(server.port),
                           "-t", "rsa,ecdsa,ed25519", server.host],
                          capture_output=True, text=True, timeout=2 * TIMEOUT_S)
    assert scan.stdout.splitlines() == [server.known_hosts_line()], scan.stderr + server.log()
    # ssh-keygen names the host the way known_hosts does, and the key's size and type.
    listed = tmp_path / "scanned"
    listed.write_text(scan.stdout)
    fingerprint = subprocess.run(["ssh-keygen", "-l", "-f", str(listed)], capture_output=True,
                                 text=True, timeout=TIMEOUT_S).stdout.split()
    host = "[%s]:%d" % (server.host, server.port)
    assert (fingerprint[0], fingerprint[2:]) == (str(bits), [host, "(%s)" % kind])
    assert server.write_known_hosts(tmp_path).read_text() == server.known_hosts_line() + "\n"


@pytest.mark.parametrize("name,host", [("password", "127.0.0.1"), ("ipv6", "[::1]"),
                                       ("dropbear", "127.0.0.1")])
def test_address_is_what_lanscry_reads(start, name, host):
    server = start(name)
    assert server.address() == "%s@%s:%d" % (USER, host, server.port)
    assert server.address("admin") == "admin@%s:%d" % (host, server.port)


# --- algorithms and forwarding ---------------------------------------------------------

LEGACY = [
    # what the client insists on, its last log line when the server has none of it
    ((), None),
    (("-o", "KexAlgorithms=curve25519-sha256"),
     # The server adds the strict key exchange marker to every offer.
     "no matching key exchange method found. Their offer: "
     "diffie-hellman-group-exchange-sha256,kex-strict-s-v00@openssh.com"),
    (("-o", "MACs=hmac-sha2-256"), "no matching MAC found. Their offer: hmac-sha1"),
    (("-o", "Ciphers=aes256-ctr"), "no matching cipher found. Their offer: aes128-ctr"),
]


@pytest.mark.parametrize("options,refusal", LEGACY)
def test_legacy_server_speaks_only_old_algorithms(ssh_server, tmp_path, options, refusal):
    server = ssh_server("legacy")
    client = Client(server, tmp_path)
    with login(client, "password", password(), options + preferred("password")) as session:
        forwarded = session.forwarding()
    lines = client.log_lines()
    if refusal is None:
        assert forwarded, client.logs()
        for expected in ["debug1: kex: algorithm: diffie-hellman-group-exchange-sha256",
                         "debug1: kex: server->client cipher: aes128-ctr MAC: hmac-sha1 compression: none",
                         "debug1: kex: client->server cipher: aes128-ctr MAC: hmac-sha1 compression: none"]:
            assert expected in lines, client.logs()
    else:
        assert not forwarded
        assert lines[-1] == "Unable to negotiate with 127.0.0.1 port %d: %s" % (server.port, refusal)


# The server of the "old-firmware" variant offers only a SHA-1 key exchange
# and an RSA host key signed with SHA-1, which OpenSSH leaves out by default.
OLD_FIRMWARE = [
    # what the client allows besides its defaults, its last log line when
    # that is not enough (None: it logs in)
    ((), "no matching key exchange method found. Their offer: "
         "diffie-hellman-group14-sha1,kex-strict-s-v00@openssh.com"),
    (("-o", "KexAlgorithms=+diffie-hellman-group14-sha1"),
     "no matching host key type found. Their offer: ssh-rsa"),
    (("-o", "KexAlgorithms=+diffie-hellman-group14-sha1", "-o", "HostKeyAlgorithms=+ssh-rsa"), None),
]


@pytest.mark.parametrize("options,refusal", OLD_FIRMWARE)
def test_old_firmware_speaks_only_sha1(ssh_server, tmp_path, options, refusal):
    server = ssh_server("old-firmware")
    client = Client(server, tmp_path)
    with login(client, "password", password(), options + preferred("password")) as session:
        forwarded = session.forwarding()
    lines = client.log_lines()
    if refusal is None:
        assert forwarded, client.logs()
        for expected in ["debug1: kex: algorithm: diffie-hellman-group14-sha1",
                         "debug1: kex: host key algorithm: ssh-rsa"]:
            assert expected in lines, client.logs()
    else:
        assert not forwarded
        assert lines[-1] == "Unable to negotiate with 127.0.0.1 port %d: %s" % (server.port, refusal)


def test_rsa_sha256_keys_take_only_sha256_signatures(ssh_server, tmp_path):
    server = ssh_server("rsa-sha256-keys")
    client = Client(server, tmp_path)
    key = make_key(tmp_path / "keys", "rsa")
    server.authorize(str(key) + ".pub")
    options = ("-i", str(key), "-o", "IdentitiesOnly=yes",
               "-o", "PreferredAuthentications=publickey")
    # The client signs with SHA-512, which the server announced it verifies.
    with login(client, "key", "", options) as session:
        assert not session.forwarding(), client.logs()
    assert "userauth_pubkey: signature algorithm rsa-sha2-512 not in PubkeyAcceptedAlgorithms" \
        in server.log(), client.logs()
    with login(client, "key", "", ("-o", "PubkeyAcceptedAlgorithms=rsa-sha2-256") + options) as session:
        assert session.forwarding(), client.logs()
        assert greeting(session.local)["ok"] == 1, client.logs()


FORWARDS_REFUSED = [
    # server, forwarding target ("sshd": the server's own port), the server's reason
    ("password", "sshd", "administratively prohibited: open failed"),
    ("no-forwarding", "database", "administratively prohibited: open failed"),
    # Nothing listens on the database port where that server runs.
    ("no-database", "database", "connect failed: Connection refused"),
]


@pytest.mark.parametrize("name,target,reason", FORWARDS_REFUSED)
def test_forwarding_refused_after_login(ssh_server, tmp_path, name, target, reason):
    server = ssh_server(name)
    client = Client(server, tmp_path)
    port = server.port if target == "sshd" else DB_PORT
    with login(client, "password", password(), preferred("password"), target=("127.0.0.1", port)) as session:
        assert session.forwarding(), client.logs()
        with pytest.raises(ConnectionError):
            greeting(session.local)
    lines = client.log_lines()
    assert authenticated_line(server, "password") in lines, client.logs()
    assert any(line.endswith("open failed: " + reason) for line in lines), client.logs()


# --- stopping --------------------------------------------------------------------------


def test_forwarding_anywhere(ssh_server, tmp_path):
    # The server's own port, which the other variants refuse.
    server = ssh_server("forward-anywhere")
    client = Client(server, tmp_path)
    target = ("127.0.0.1", server.port)
    with login(client, "password", password(), preferred("password"), target=target) as session:
        assert session.forwarding(), client.logs()
        with socket.create_connection(("127.0.0.1", session.local), timeout=TIMEOUT_S) as sock:
            assert sock.recv(8) == b"SSH-2.0-", client.logs()


@pytest.mark.parametrize("name", ["password", "dropbear", "no-database"])
def test_stop_ends_the_server_and_keeps_its_log(start, name):
    server = start(name)
    pid, state, port = server.pid, server.state, server.port
    log_before = server.log()
    server.stop()
    assert server.pid is None
    assert not os.path.exists("/proc/%d" % pid)
    assert not state.exists()
    with pytest.raises(ConnectionRefusedError):
        socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT_S).close()
    assert server.log().startswith(log_before) and log_before
