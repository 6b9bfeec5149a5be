"""Real SSH servers on loopback for end-to-end tests of the ways a device may
take a login: OpenSSH sshd in several variants, and Dropbear.

Each server runs as a child of the test (tests run as root), on a free
loopback port, with its host key, configuration and log in its own temporary
directory, for the sandbox user (`sandbox/device start` creates it and sets
its password). The sandbox database on 127.0.0.1:27117 is the only
forwarding target the OpenSSH variants permit, but for `forward-anywhere`.

    from ssh_servers import ssh_server, dropbear_server  # noqa: F401 (fixtures)

    def test_kbdint(ssh_server, tmp_path):
        server = ssh_server("kbdint")
        server.write_known_hosts(tmp_path)       # <tmp_path>/.ssh/known_hosts
        address = server.address()               # "lanscry-sandbox@127.0.0.1:PORT"

OpenSSH variants (VARIANTS): `password` (like the sandbox), `kbdint` (PAM:
publickey and keyboard-interactive, no password method), `publickey`,
`rsa-only` and `ecdsa-only` (password login, a single RSA 3072 or ECDSA P-256
host key), `ipv6` (password login, listening on ::1 only), `legacy` (password
login, only diffie-hellman-group-exchange-sha256, hmac-sha1 and aes128-ctr),
`no-forwarding` (password login, AllowTcpForwarding no), `sha1-rsa` (an RSA
host key signed only with SHA-1, "ssh-rsa"), `old-firmware` (password login,
only diffie-hellman-group14-sha1 key exchange and an RSA host key signed
only with SHA-1, as older firmware offers), `rsa-sha256-keys` (publickey;
the user's RSA keys only with SHA-256 signatures), `no-database` (password login;
each connection is served by `sshd -i` in a network namespace of its own,
through tests/e2e/inetd.py, so that nothing answers on the database port
the forwarding is permitted to); logins in two steps
(AuthenticationMethods): `password+key`, `key+kbdint` and `kbdint+key`
(keyboard-interactive through PAM); `password+question` (password and
keyboard-interactive, whose PAM stack asks the password and then a second
question); `impatient` (password and publickey; the connection ends at the
first refused attempt or 3 s after it began), `slow-login`
(keyboard-interactive through PAM, whose first step waits 30 s),
`forward-anywhere` (password login, forwarding to any address). Dropbear allows password login and local forwarding to anywhere
(its default).

Every wait gives up after TIMEOUT_S with an error that carries the server's
log.
"""

import contextlib
import dataclasses
import os
import pathlib
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time

import pexpect
import pytest

from sandbox import USER

DB_PORT = 27117
TIMEOUT_S = 10
SSHD = "/usr/sbin/sshd"
DROPBEAR = "/usr/sbin/dropbear"
NOLOGIN = "/usr/sbin/nologin"
PAM_SSHD = "/etc/pam.d/sshd"
# Attempts at a free port: another process may take the one we picked
# between our probe and the server's bind.
PORT_ATTEMPTS = 3


class ServerError(RuntimeError):
    """A server, agent or key tool that did not do what was asked; the
    message carries its log."""


@dataclasses.dataclass(frozen=True)
class Variant:
    """How one OpenSSH variant differs from the password-only base."""
    host_key: tuple = ("ed25519",)  # ssh-keygen's -t (and -b) arguments
    ipv6: bool = False
    settings: tuple = ()  # (keyword, value) pairs replacing or adding to the base
    pam_stack: str = None  # the text sshd sees as /etc/pam.d/sshd; None: the system's
    # Each connection served by `sshd -i` in a network namespace of its own,
    # where nothing listens: the forwarding the server permits goes nowhere.
    own_network: bool = False


# PAM as sshd sees it in the "password+question" variant: the account's
# password, then a second question (pam_stress's, which takes any answer), as
# a one-time code would be asked. The "password" method answers every hidden
# question with the password; keyboard-interactive shows each to the client.
PASSWORD_THEN_QUESTION = """auth required pam_unix.so
auth required pam_stress.so
account required pam_unix.so
session required pam_permit.so
password required pam_deny.so
"""

PAM_KBDINT = (("UsePAM", "yes"), ("KbdInteractiveAuthentication", "yes"))

# PAM as sshd sees it in the "slow-login" variant: the first step waits half
# a minute, as a login whose authentication backend (a directory server, say)
# does not answer.
SLOW_FIRST_STEP = """auth required pam_exec.so quiet /bin/sleep 30
auth required pam_unix.so
account required pam_unix.so
session required pam_permit.so
password required pam_deny.so
"""


VARIANTS = {
    "password": Variant(),
    "kbdint": Variant(settings=(
        ("UsePAM", "yes"), ("KbdInteractiveAuthentication", "yes"),
        ("PasswordAuthentication", "no"), ("PubkeyAuthentication", "yes"))),
    "publickey": Variant(settings=(
        ("PasswordAuthentication", "no"), ("PubkeyAuthentication", "yes"))),
    "rsa-only": Variant(host_key=("rsa", "3072")),
    "ecdsa-only": Variant(host_key=("ecdsa", "256")),
    "ipv6": Variant(ipv6=True),
    "legacy": Variant(settings=(
        ("KexAlgorithms", "diffie-hellman-group-exchange-sha256"),
        ("MACs", "hmac-sha1"), ("Ciphers", "aes128-ctr"))),
    "no-forwarding": Variant(settings=(("AllowTcpForwarding", "no"),)),
    # An RSA host key offered only with SHA-1 signatures ("ssh-rsa").
    "sha1-rsa": Variant(host_key=("rsa", "3072"), settings=(("HostKeyAlgorithms", "ssh-rsa"),)),
    # Only what older firmware offers: a SHA-1 key exchange and that key.
    "old-firmware": Variant(host_key=("rsa", "3072"), settings=(
        ("KexAlgorithms", "diffie-hellman-group14-sha1"), ("HostKeyAlgorithms", "ssh-rsa"))),
    # The user's RSA keys only with SHA-256 signatures, though it announces
    # rsa-sha2-512 among those it verifies (server-sig-algs).
    "rsa-sha256-keys": Variant(settings=(
        ("PasswordAuthentication", "no"), ("PubkeyAuthentication", "yes"),
        ("PubkeyAcceptedAlgorithms", "rsa-sha2-256"))),
    # A device whose database does not run.
    "no-database": Variant(own_network=True),
    # Two steps each (AuthenticationMethods): the first is a partial success.
    "password+key": Variant(settings=(
        ("PubkeyAuthentication", "yes"), ("AuthenticationMethods", "password,publickey"))),
    "key+kbdint": Variant(settings=PAM_KBDINT + (
        ("PasswordAuthentication", "no"), ("PubkeyAuthentication", "yes"),
        ("AuthenticationMethods", "publickey,keyboard-interactive"))),
    "kbdint+key": Variant(settings=PAM_KBDINT + (
        ("PasswordAuthentication", "no"), ("PubkeyAuthentication", "yes"),
        ("AuthenticationMethods", "keyboard-interactive,publickey"))),
    # Both password and keyboard-interactive, whose questions are the password
    # and then another one.
    "password+question": Variant(settings=PAM_KBDINT + (("PasswordAuthentication", "yes"),),
                                 pam_stack=PASSWORD_THEN_QUESTION),
    # Ends a login at its first refused attempt ("Too many authentication
    # failures") or 3 s after the connection.
    "impatient": Variant(settings=(
        ("PubkeyAuthentication", "yes"), ("MaxAuthTries", "1"), ("LoginGraceTime", "3"))),
    # Keyboard-interactive through PAM, whose first step keeps the login
    # waiting for 30 s.
    "slow-login": Variant(settings=PAM_KBDINT + (("PasswordAuthentication", "no"),),
                          pam_stack=SLOW_FIRST_STEP),
    # Forwards to any address, not only to the database.
    "forward-anywhere": Variant(settings=(("PermitOpen", "any"),)),
}

# sshd keeps the first value it reads for most keywords, so variants replace
# entries here instead of appending lines.
BASE_SETTINGS = (
    ("LogLevel", "VERBOSE"),
    ("PidFile", "none"),
    ("AllowUsers", USER),
    ("PermitRootLogin", "no"),
    ("PasswordAuthentication", "yes"),
    ("PermitEmptyPasswords", "no"),
    ("KbdInteractiveAuthentication", "no"),
    ("PubkeyAuthentication", "no"),
    ("HostbasedAuthentication", "no"),
    ("UsePAM", "no"),
    # The state directory belongs to root; sshd reads the keys as the user.
    ("StrictModes", "no"),
    ("AllowTcpForwarding", "local"),
    ("PermitOpen", "127.0.0.1:%d" % DB_PORT),
    ("AllowAgentForwarding", "no"),
    ("AllowStreamLocalForwarding", "no"),
    ("GatewayPorts", "no"),
    ("X11Forwarding", "no"),
    ("PermitTunnel", "no"),
    ("PermitTTY", "no"),
    ("PermitUserRC", "no"),
    ("PermitUserEnvironment", "no"),
    ("ForceCommand", NOLOGIN),
    ("MaxStartups", "64"),
    ("MaxSessions", "64"),
    ("LoginGraceTime", "30"),
    ("UseDNS", "no"),
    ("PrintMotd", "no"),
    ("PrintLastLog", "no"),
    ("Banner", "none"),
)

# `ssh -Q` query names for the keywords whose algorithm names a variant sets.
ALGORITHM_QUERIES = {"KexAlgorithms": "kex", "MACs": "mac", "Ciphers": "cipher",
                     "HostKeyAlgorithms": "key-sig"}
INETD = pathlib.Path(__file__).resolve().parent / "inetd.py"


# --- small helpers ----------------------------------------------------------------


def _run(argv, what, **kwargs):
    """Runs a short tool to completion; its failure is a ServerError."""
    try:
        done = subprocess.run(argv, capture_output=True, text=True, timeout=TIMEOUT_S, **kwargs)
    except subprocess.TimeoutExpired:
        raise ServerError("%s: %s did not finish within %d s" % (what, argv[0], TIMEOUT_S)) from None
    if done.returncode != 0:
        raise ServerError("%s: %s exited with %d\n%s%s" % (
            what, " ".join(argv), done.returncode, done.stdout, done.stderr))
    return done.stdout


def _free_port(host):
    family = socket.AF_INET6 if ":" in host else socket.AF_INET
    with socket.socket(family) as s:
        s.bind((host, 0))
        return s.getsockname()[1]


def ipv6_loopback_available():
    """Whether ::1 can be bound in this network namespace."""
    if not socket.has_ipv6:
        return False
    try:
        _free_port("::1")
    except OSError:
        return False
    return True


def _banner(host, port):
    """The first line the server sends, or b"" when nothing answers."""
    try:
        with socket.create_connection((host, port), timeout=1) as s:
            data = b""
            while b"\n" not in data and len(data) < 256:
                chunk = s.recv(256)
                if not chunk:
                    break
                data += chunk
            return data.split(b"\n")[0].rstrip(b"\r")
    except OSError:
        return b""


def with_files_bound(bindings, argv, hostname=None):
    """argv run in a mount namespace of its own where each (copy, target) of
    `bindings` is bound over target, and with `hostname`, in a UTS namespace
    of its own with that host name; the system's files and name are never
    changed. exec keeps the pid: the process started is argv's."""
    script = "".join('mount --bind "$%d" "$%d" && ' % (2 * i + 1, 2 * i + 2)
                     for i in range(len(bindings)))
    pairs = [str(path) for binding in bindings for path in binding]
    namespaces = ["--mount", "--propagation", "private"]
    if hostname is not None:
        namespaces.append("--uts")
        script += 'hostname "$%d" && ' % (len(pairs) + 1)
        pairs.append(hostname)
    script += 'shift %d && exec "$@"' % len(pairs)
    return ["unshare", *namespaces, "--", "sh", "-c", script, "sh", *pairs, *argv]


def _end(proc):
    """Ends exactly this child: TERM, then KILL if it lingers."""
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(TIMEOUT_S)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait(TIMEOUT_S)


def _public_line(text):
    """The "type base64" part of a public key line, without its comment."""
    for line in text.splitlines():
        fields = line.split()
        if len(fields) >= 2 and (fields[0].startswith("ssh-") or fields[0].startswith("ecdsa-")):
            return "%s %s" % (fields[0], fields[1])
    raise ServerError("no public key in: %r" % text)


# --- keys and agents ----------------------------------------------------------------


def make_key(directory, type="ed25519", passphrase="", name=None):
    """Makes a client key pair with ssh-keygen in `directory`; returns the
    private key's path (the public key is that path + ".pub"). `name`
    defaults to the first free of id_<type>, id_<type>_2, ..."""
    directory = pathlib.Path(directory)
    directory.mkdir(parents=True, exist_ok=True)
    if name is None:
        name, n = "id_%s" % type, 1
        while (directory / name).exists():
            n += 1
            name = "id_%s_%d" % (type, n)
    path = directory / name
    _run(["ssh-keygen", "-q", "-t", type, "-N", passphrase, "-C", "lanscry-test-" + name,
          "-f", str(path)], "make_key")
    return path


@contextlib.contextmanager
def ssh_agent():
    """Runs an ssh-agent as a child for the block; yields its socket path.
    The agent is ended (by its pid) when the block ends."""
    directory = pathlib.Path(tempfile.mkdtemp(prefix="lanscry-agent-"))
    sock = directory / "agent.sock"
    log = directory / "agent.log"
    with open(log, "ab") as out:
        proc = subprocess.Popen(["ssh-agent", "-D", "-a", str(sock)], stdin=subprocess.DEVNULL,
                                stdout=out, stderr=subprocess.STDOUT)
    try:
        _wait_until(lambda: _accepts_unix(sock), proc, "ssh-agent on %s" % sock,
                    lambda: log.read_text(errors="replace"))
        yield str(sock)
    finally:
        _end(proc)
        shutil.rmtree(directory, ignore_errors=True)


def _accepts_unix(path):
    try:
        with socket.socket(socket.AF_UNIX) as s:
            s.connect(str(path))
        return True
    except OSError:
        return False


def agent_add(sock, keyfile, passphrase=""):
    """Adds `keyfile` to the agent listening on `sock` with ssh-add,
    answering its passphrase prompt when the key has one."""
    env = dict(os.environ, SSH_AUTH_SOCK=str(sock))
    env.pop("SSH_ASKPASS", None)
    if not passphrase:
        _run(["ssh-add", str(keyfile)], "agent_add", env=env, stdin=subprocess.DEVNULL)
        return
    child = pexpect.spawn("ssh-add", [str(keyfile)], env=env, timeout=TIMEOUT_S, encoding="utf-8")
    try:
        child.expect("Enter passphrase for .*: ")
        child.sendline(passphrase)
        child.expect(pexpect.EOF)
    except pexpect.ExceptionPexpect as err:
        raise ServerError("agent_add: ssh-add %s: %s\n%s" % (keyfile, err, child.before)) from None
    finally:
        child.close(force=True)
    if child.exitstatus != 0:
        raise ServerError("agent_add: ssh-add %s exited with %s\n%s" % (
            keyfile, child.exitstatus, child.before))


# --- servers --------------------------------------------------------------------------


def _wait_until(ready, proc, what, log):
    """Polls `ready` until it holds; fails when `proc` exits or TIMEOUT_S passes."""
    deadline = time.monotonic() + TIMEOUT_S
    while not ready():
        if proc.poll() is not None:
            raise ServerError("%s exited with %d before it was ready\n--- log ---\n%s" % (
                what, proc.returncode, log()))
        if time.monotonic() > deadline:
            raise ServerError("%s was not ready within %d s\n--- log ---\n%s" % (what, TIMEOUT_S, log()))
        time.sleep(0.05)


class Server:
    """What every server here offers. Subclasses make the host key and start
    the process; `start()` picks the port and waits for the banner."""

    name = "server"

    def __init__(self, host):
        self.host = host
        self.port = None
        self.banner = None  # the identification line it sent, e.g. "SSH-2.0-OpenSSH_9.2p1 ..."
        self.state = pathlib.Path(tempfile.mkdtemp(prefix="lanscry-%s-" % self.name))
        # Readable by the sandbox user (authorized keys); host keys stay 0600.
        self.state.chmod(0o755)
        self.log_path = self.state / "server.log"
        self._proc = None
        self._final_log = None

    # -- what tests use

    def address(self, user=USER):
        """The address as lanscry reads it: user@127.0.0.1:PORT or user@[::1]:PORT."""
        host = "[%s]" % self.host if ":" in self.host else self.host
        return "%s@%s:%d" % (user, host, self.port)

    def host_keys(self):
        """The public host keys the server presents, each as "type base64"."""
        return [_public_line(text) for text in self._host_key_texts()]

    def known_hosts_lines(self):
        """The lines OpenSSH records in known_hosts for this host and port."""
        name = self.host if self.port == 22 else "[%s]:%d" % (self.host, self.port)
        return ["%s %s" % (name, key) for key in self.host_keys()]

    def known_hosts_line(self):
        """The known_hosts line for a server with a single host key (all here)."""
        lines = self.known_hosts_lines()
        if len(lines) != 1:
            raise ServerError("%s has %d host keys; use known_hosts_lines()" % (self.name, len(lines)))
        return lines[0]

    def write_known_hosts(self, home):
        """Writes <home>/.ssh/known_hosts holding this server's lines (replacing
        the file); returns its path."""
        ssh_dir = pathlib.Path(home) / ".ssh"
        ssh_dir.mkdir(mode=0o700, parents=True, exist_ok=True)
        path = ssh_dir / "known_hosts"
        path.write_text("".join(line + "\n" for line in self.known_hosts_lines()))
        path.chmod(0o600)
        return path

    @property
    def pid(self):
        """The server process's id, None once stopped."""
        return self._proc.pid if self._proc is not None else None

    def log(self):
        """The server's log so far (kept after stop), for failure messages."""
        if self._final_log is not None:
            return self._final_log
        try:
            return self.log_path.read_text(errors="replace")
        except OSError:
            return ""

    def stop(self):
        """Ends the server process (exactly its pid) and removes its state.
        Sessions already open end when their clients disconnect."""
        if self._proc is not None:
            _end(self._proc)
            self._proc = None
        if self._final_log is None:
            self._final_log = self.log()
            shutil.rmtree(self.state, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    # -- for subclasses

    def _prepare(self):
        """Makes what the process needs before its first launch (host keys)."""
        raise NotImplementedError

    def _host_key_texts(self):
        raise NotImplementedError

    def _launch(self, port):
        """Starts the process listening on `port`; returns the Popen."""
        raise NotImplementedError

    def _listening(self, port):
        """Whether the server, rather than some other process, holds `port`."""
        return True

    def start(self):
        try:
            self._prepare()
            self._start()
        except BaseException:
            self.stop()
            raise
        return self

    def _start(self):
        for attempt in range(1, PORT_ATTEMPTS + 1):
            port = _free_port(self.host)
            with open(self.log_path, "ab") as out:
                out.write(b"--- starting on port %d\n" % port)
            self._proc = self._launch(port)
            try:
                _wait_until(lambda: self._answers(port), self._proc,
                            "%s on %s port %d" % (self.name, self.host, port), self.log)
            except ServerError:
                lost_race = self._proc.poll() is not None and "Address already in use" in self.log()
                _end(self._proc)
                self._proc = None
                if lost_race and attempt < PORT_ATTEMPTS:
                    continue
                raise
            self.port = port
            return

    def _answers(self, port):
        line = _banner(self.host, port)
        if not line.startswith(b"SSH-2.0-") or not self._listening(port):
            return False
        self.banner = line.decode("ascii", "replace")
        return True

    def _spawn(self, argv):
        with open(self.log_path, "ab") as out:
            return subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=out,
                                    stderr=subprocess.STDOUT, cwd=self.state)


class OpenSSHServer(Server):
    """An OpenSSH sshd in one of VARIANTS, run in the foreground as a child."""

    def __init__(self, variant):
        if variant not in VARIANTS:
            raise ValueError("unknown sshd variant %r (known: %s)" % (variant, ", ".join(VARIANTS)))
        self.variant = VARIANTS[variant]
        if self.variant.ipv6 and not ipv6_loopback_available():
            if os.environ.get("LANSCRY_REQUIRE_TOOLS"):
                pytest.fail("::1 is not available in this network namespace")
            pytest.skip("::1 is not available in this network namespace")
        self.name = "sshd-" + variant
        super().__init__("::1" if self.variant.ipv6 else "127.0.0.1")
        self.config_path = self.state / "sshd_config"
        self.authorized_keys = self.state / "authorized_keys"
        self.authorized_keys.touch(mode=0o644)
        self.host_key = self.state / ("ssh_host_%s_key" % self.variant.host_key[0])

    def authorize(self, public_key_path):
        """Lets the sandbox user log in with this public key (variants that
        accept publickey: publickey, kbdint)."""
        text = pathlib.Path(public_key_path).read_text()
        with open(self.authorized_keys, "a") as f:
            f.write(text if text.endswith("\n") else text + "\n")

    def settings(self, port):
        """The sshd_config keywords and values for listening on `port`."""
        merged = {
            "Port": str(port),
            "ListenAddress": self.host,
            # ListenAddress alone keeps it to ::1: AddressFamily inet6 would also
            # stop sshd from connecting to the database on 127.0.0.1.
            "AddressFamily": "any" if self.variant.ipv6 else "inet",
            "HostKey": str(self.host_key),
            "AuthorizedKeysFile": str(self.authorized_keys),
        }
        merged.update(BASE_SETTINGS)
        merged.update(self.variant.settings)
        return merged

    def _prepare(self):
        _check_algorithms(self.settings(0))
        key_args = ["-t", self.variant.host_key[0]]
        if len(self.variant.host_key) > 1:
            key_args += ["-b", self.variant.host_key[1]]
        _run(["ssh-keygen", "-q", *key_args, "-N", "", "-C", self.name, "-f", str(self.host_key)],
             self.name)

    def _host_key_texts(self):
        return [self.host_key.with_suffix(".pub").read_text()]

    def _launch(self, port):
        self.config_path.write_text(
            "".join("%s %s\n" % item for item in self.settings(port).items()))
        _run([SSHD, "-t", "-f", str(self.config_path)], "%s: sshd -t" % self.name)
        # Privilege separation needs it; the Debian service normally makes it.
        os.makedirs("/run/sshd", mode=0o755, exist_ok=True)
        argv = [SSHD, "-D", "-e", "-f", str(self.config_path), "-E", str(self.log_path)]
        if self.variant.own_network:
            # Loopback up, so that a connection there is refused rather than
            # unroutable, as on a device whose database is down.
            in_namespace = ["unshare", "--net", "--", "sh", "-c", 'ip link set lo up && exec "$@"',
                            "sh", SSHD, "-i", "-f", str(self.config_path), "-E", str(self.log_path)]
            argv = ["/usr/bin/python3", str(INETD), self.host, str(port), "--", *in_namespace]
        if self.variant.pam_stack is not None:
            # sshd names its PAM service after itself: "sshd".
            stack = self.state / "pam-sshd"
            stack.write_text(self.variant.pam_stack)
            argv = with_files_bound([(stack, PAM_SSHD)], argv)
        return self._spawn(argv)

    def _listening(self, port):
        listening = "inetd listening on" if self.variant.own_network else "Server listening on"
        return ("%s %s port %d." % (listening, self.host, port)) in self.log()


def _check_algorithms(settings):
    """Fails early, naming the algorithm, when this OpenSSH lacks one a variant sets."""
    for keyword, query in ALGORITHM_QUERIES.items():
        if keyword not in settings:
            continue
        known = _run(["ssh", "-Q", query], "ssh -Q %s" % query).split()
        missing = [name for name in settings[keyword].split(",") if name not in known]
        if missing:
            raise ServerError("this OpenSSH does not know %s %s" % (keyword, ",".join(missing)))


class DropbearServer(Server):
    """Dropbear with password login and an ed25519 host key, run in the
    foreground as a child. Local forwarding goes anywhere (its default)."""

    name = "dropbear"

    def __init__(self):
        super().__init__("127.0.0.1")
        self.host_key = self.state / "dropbear_ed25519_host_key"
        self.shells = self.state / "shells"

    def _prepare(self):
        _run(["dropbearkey", "-t", "ed25519", "-f", str(self.host_key)], self.name)
        # Dropbear refuses users whose shell /etc/shells does not list, and the
        # sandbox user's shell is nologin: it sees a copy that lists it, bound
        # over /etc/shells in a mount namespace of its own.
        with open("/etc/shells") as system:
            self.shells.write_text(system.read().rstrip("\n") + "\n" + NOLOGIN + "\n")

    def _host_key_texts(self):
        return [_run(["dropbearkey", "-y", "-f", str(self.host_key)], self.name)]

    def _launch(self, port):
        argv = [DROPBEAR, "-F", "-E", "-p", "%s:%d" % (self.host, port), "-r", str(self.host_key),
                "-P", str(self.state / "dropbear.pid")]
        return self._spawn(with_files_bound([(self.shells, "/etc/shells")], argv))

    def _listening(self, port):
        return self._proc is not None and self._proc.poll() is None


# The name-lists of a key exchange offer (RFC 4253 7.1), in order.
OFFER_LISTS = ("kex", "host_key", "cipher_c2s", "cipher_s2c", "mac_c2s", "mac_s2c",
               "compression_c2s", "compression_s2c", "language_c2s", "language_s2c")
SSH_MSG_KEXINIT = 20


class OfferCapture:
    """A server that speaks only as far as it must to hear what a client
    offers: it sends its identification line, reads the client's first
    key exchange message (sent in the clear) and closes the connection.

        with OfferCapture() as capture:
            ...client connects to 127.0.0.1:capture.port...
            offer = capture.offer()   # {"kex": [...], "host_key": [...], ...}
    """

    def __init__(self):
        self._listener = socket.create_server(("127.0.0.1", 0))
        self._listener.settimeout(TIMEOUT_S)
        self.port = self._listener.getsockname()[1]
        self._result = None
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def _serve(self):
        try:
            connection, _ = self._listener.accept()
            # One offer is all it hears: a client that comes back to ask
            # for the server's own offer (as lanscry does when the handshake
            # is cut short) is refused at once instead of left waiting.
            self._listener.close()
            with connection:
                connection.settimeout(TIMEOUT_S)
                connection.sendall(b"SSH-2.0-OpenSSH_9.2p1 offer-capture\r\n")
                self._result = self._read_offer(connection)
        except (OSError, ServerError) as err:
            self._result = err

    @staticmethod
    def _read_offer(connection):
        reader = connection.makefile("rb")
        banner = reader.readline(256)
        if not banner.startswith(b"SSH-2.0-"):
            raise ServerError("not an SSH client: %r" % banner)
        length = int.from_bytes(reader.read(4), "big")
        packet = reader.read(length)
        payload = packet[1:length - packet[0]]
        if len(packet) != length or payload[:1] != bytes([SSH_MSG_KEXINIT]):
            raise ServerError("no key exchange message: %r" % packet[:32])
        lists, rest = {}, payload[17:]  # after the message number and the cookie
        for name in OFFER_LISTS:
            size = int.from_bytes(rest[:4], "big")
            lists[name] = rest[4:4 + size].decode("ascii").split(",") if size else []
            rest = rest[4 + size:]
        return lists

    def offer(self):
        """The client's lists; fails when no client offered within TIMEOUT_S."""
        self._thread.join(TIMEOUT_S)
        if self._thread.is_alive() or not isinstance(self._result, dict):
            raise ServerError("no key exchange offer: %r" % (self._result,))
        return self._result

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self._listener.close()
        self._thread.join(TIMEOUT_S)


def start_openssh(variant):
    """Starts an OpenSSH server of `variant` and waits until it answers."""
    return OpenSSHServer(variant).start()


def start_dropbear():
    """Starts a Dropbear server and waits until it answers."""
    return DropbearServer().start()


# --- pytest fixtures --------------------------------------------------------------------


@pytest.fixture
def ssh_server():
    """A function start(variant) -> started OpenSSHServer; every server it
    started is stopped when the test ends."""
    started = []

    def start(variant):
        server = OpenSSHServer(variant)
        started.append(server)
        return server.start()

    yield start
    for server in started:
        server.stop()


@pytest.fixture
def dropbear_server():
    """A started DropbearServer, stopped when the test ends."""
    with start_dropbear() as server:
        yield server
