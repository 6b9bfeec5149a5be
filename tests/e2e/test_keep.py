"""Kept connections: `lanscry connect`, UDM_SSH_KEEP and `lanscry disconnect`,
against the sandbox device's real sshd. Every keeper a test leaves is ended
by the `kept` fixture, by process id, and the test fails if one outlives it."""

import os
import pathlib
import select
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import threading
import time

import pytest

from conftest import BINARY, run
from delay_proxy import DelayProxy
from sandbox import USER, device, sandbox_dir, sandbox_env, ssh_port  # noqa: F401 (fixture)

LOGIN = None  # set per test by the fixture: user@127.0.0.1:port


def login():
    return "%s@127.0.0.1:%d" % (USER, ssh_port())


def sshd_log():
    return (sandbox_dir() / "sshd.log").read_text(errors="replace")


def logins():
    """How many logins the sandbox's sshd has accepted so far."""
    return sshd_log().count("Accepted password for %s " % USER)


def keeper_pid(path):
    """The process listening at the socket path, as the system tells it."""
    with socket.socket(socket.AF_UNIX) as s:
        s.connect(str(path))
        pid, _, _ = struct.unpack("3i", s.getsockopt(socket.SOL_SOCKET, socket.SO_PEERCRED,
                                                     struct.calcsize("3i")))
        return pid


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    # A zombie has ended; only its parent has not looked yet.
    try:
        return pathlib.Path("/proc/%d/stat" % pid).read_text().split()[2] != "Z"
    except FileNotFoundError:
        return False


def wait_until(condition, seconds=10.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return condition()


class Kept:
    """A private runtime directory for the test's keepers, the environment
    that points lanscry at it and at the sandbox (or at what `env` points
    to), and the keepers seen."""

    def __init__(self, root, env=None):
        self.runtime = root / "runtime"
        self.runtime.mkdir(mode=0o700)
        self.directory = self.runtime / "lanscry"
        self.env = sandbox_env() if env is None else dict(env)
        self.env["XDG_RUNTIME_DIR"] = str(self.runtime)
        self.pids = set()
        self.workdir = root

    def run(self, *args, env=None, **kwargs):
        kwargs.setdefault("cwd", self.workdir)
        return run(*args, env=env or self.env, **kwargs)

    def sockets(self):
        if not self.directory.exists():
            return []
        return sorted(p for p in self.directory.iterdir() if p.name.endswith(".sock"))

    def keeper(self):
        """The one keeper's process id (remembered for the clean-up)."""
        sockets = self.sockets()
        assert len(sockets) == 1, sockets
        pid = keeper_pid(sockets[0])
        self.pids.add(pid)
        return pid

    def end_all(self):
        for path in self.sockets():
            try:
                self.pids.add(keeper_pid(path))
            except OSError:
                pass
        self.run("disconnect", "--all")
        left = [pid for pid in self.pids if not wait_until(lambda: not alive(pid), 5)]
        for pid in left:
            os.kill(pid, signal.SIGKILL)
        return left


@pytest.fixture
def kept(tmp_path):
    k = Kept(tmp_path)
    yield k
    assert k.end_all() == [], "a keeper outlived its test"


@pytest.fixture
def kept_in_tmp():
    """As kept, in a directory other users can pass through (pytest's own
    temporary directories are private to root)."""
    root = pathlib.Path(tempfile.mkdtemp(prefix="lanscry-keep-", dir="/tmp"))
    os.chmod(root, 0o711)
    k = Kept(root)
    try:
        yield k
        assert k.end_all() == [], "a keeper outlived its test"
    finally:
        shutil.rmtree(root, ignore_errors=True)


def assert_success(outcome, out="success\n"):
    assert (outcome.status, outcome.out, outcome.err) == (0, out, "")


# --- connect, the commands through it, disconnect -----------------------------


@pytest.mark.both_paths
def test_commands_after_connect_make_no_login_of_their_own(device, kept):
    before = logins()
    outcome = kept.run("connect")
    assert (outcome.status, outcome.out, outcome.err) == (
        0, "", "Keeping the connection to %s for 10m after its last use\n" % login())
    assert logins() == before + 1
    kept.keeper()
    for args in [["ping"], ["list"], ["clients"], ["devices"], ["dump", "ace", "device"],
                 ["dump", "ace", "user", "--fields", "name,mac", "--limit", "3"],
                 ["dump", "ace", "device", "-t", "name", "ip"], ["ping"]]:
        outcome = kept.run(*args)
        assert (outcome.status, outcome.err) == (0, ""), (args, outcome)
    assert logins() == before + 1, sshd_log()


def test_output_through_a_kept_connection_is_the_same(device, kept):
    commands = [["clients"], ["devices", "-r", "csv"], ["list"], ["dump", "ace", "user"],
                ["dump", "ace", "user", "--ejson", "canonical"],
                ["dump", "ace", "device", "-t", "name", "ip", "-r", "json"]]
    alone = [kept.run(*args) for args in commands]
    assert kept.run("connect").status == 0
    kept.keeper()
    through = [kept.run(*args) for args in commands]
    for args, a, b in zip(commands, alone, through):
        assert (b.status, b.out, b.err) == (a.status, a.out, a.err), args


@pytest.mark.parametrize("command,args", [
    ("find", ["clients"]),
    # list asks for each database's collections at once through a kept
    # connection: the first database's error is still the one told.
    ("listCollections", ["list"]),
])
def test_errors_through_a_kept_connection_are_the_same(device, kept, command, args):
    device.fail_point([command], mode="alwaysOn", error_code=13, errmsg="not authorized on ace")
    alone = kept.run(*args)
    assert kept.run("connect").status == 0
    kept.keeper()
    through = kept.run(*args)
    assert alone.status == 1
    assert (through.status, through.out, through.err) == (alone.status, alone.out, alone.err)


def test_debug_says_which_connection_was_used(device, kept):
    outcome = kept.run("--debug", "ping")
    # Its own login: the tunnel's lines, as before there were kept connections.
    assert " accepting connections at 127.0.0.1:" in outcome.err.splitlines()[0]
    assert "kept" not in outcome.err
    assert kept.run("connect").status == 0
    outcome = kept.run("--debug", "ping")
    assert outcome.status == 0
    socket_path = kept.sockets()[0]
    lines = outcome.err.splitlines()
    assert len(lines) == 1, outcome.err
    assert lines[0].endswith(" using the kept connection to %s at %s" % (login(), socket_path))


def test_connect_fails_as_any_command_does(device, kept):
    env = dict(kept.env, UDM_SSH_PASSWORD="wrong")
    ping = kept.run("ping", env=env)
    connect = kept.run("connect", env=env)
    assert ping.status == 255
    assert (connect.status, connect.out, connect.err) == (ping.status, ping.out, ping.err)
    assert kept.sockets() == []


def test_connect_again_says_so_and_extends(device, kept):
    assert kept.run("connect", "--for", "1h").status == 0
    pid = kept.keeper()
    before = logins()
    outcome = kept.run("connect", "--for", "0")
    assert (outcome.status, outcome.out, outcome.err) == (
        0, "", "Already kept: the connection to %s, now until lanscry disconnect\n" % login())
    assert logins() == before
    assert kept.keeper() == pid


@pytest.mark.both_paths
def test_disconnect_ends_the_keeper_and_removes_its_socket(device, kept):
    outcome = kept.run("disconnect")
    assert (outcome.status, outcome.out, outcome.err) == (
        0, "", "No kept connection to %s\n" % login())
    assert kept.run("connect").status == 0
    pid = kept.keeper()
    outcome = kept.run("disconnect")
    assert (outcome.status, outcome.out, outcome.err) == (
        0, "", "Ended the kept connection to %s\n" % login())
    assert wait_until(lambda: not alive(pid))
    assert kept.sockets() == []
    outcome = kept.run("disconnect", "--all")
    assert (outcome.status, outcome.err) == (0, "No kept connections\n")


def test_disconnect_all_ends_every_login(device, kept):
    assert kept.run("connect").status == 0
    other = dict(kept.env, UDM_SSH_ADDRESS="%s@localhost:%d" % (USER, ssh_port()))
    # localhost is another name: another login, with its own host key entry.
    known = pathlib.Path(kept.env["HOME"]) / ".ssh" / "known_hosts"
    home = kept.workdir / "home"
    (home / ".ssh").mkdir(parents=True)
    (home / ".ssh" / "known_hosts").write_text(
        known.read_text() + known.read_text().replace("[127.0.0.1]", "[localhost]"))
    other["HOME"] = str(home)
    kept.env["HOME"] = str(home)
    assert kept.run("connect", env=other).status == 0
    sockets = kept.sockets()
    assert len(sockets) == 2
    pids = [keeper_pid(path) for path in sockets]
    kept.pids.update(pids)
    outcome = kept.run("disconnect", "--all")
    assert (outcome.status, outcome.err) == (0, "".join(sorted(
        "Ended the kept connection to %s\n" % target
        for target in [login(), "%s@localhost:%d" % (USER, ssh_port())])))
    assert all(wait_until(lambda: not alive(pid)) for pid in pids)
    assert kept.sockets() == []


def test_idle_time_ends_the_keeper(device, kept):
    assert kept.run("connect", "--for", "6s").status == 0
    pid = kept.keeper()
    # Each use starts the time again: two uses 4 s apart keep it past the
    # first 6 s (with room for a slow start of the command itself).
    time.sleep(4)
    outcome = kept.run("--debug", "ping")
    assert outcome.status == 0 and "using the kept connection" in outcome.err, outcome
    time.sleep(4)
    assert alive(pid)
    assert wait_until(lambda: not alive(pid), 10)
    assert kept.sockets() == []


def test_sigterm_ends_the_keeper_and_removes_its_socket(device, kept):
    assert kept.run("connect").status == 0
    pid = kept.keeper()
    os.kill(pid, signal.SIGTERM)
    assert wait_until(lambda: not alive(pid))
    assert kept.sockets() == []
    assert_success(kept.run("ping"))


# --- UDM_SSH_KEEP -------------------------------------------------------------


def test_keep_setting_leaves_the_login_kept(device, kept):
    before = logins()
    env = dict(kept.env, UDM_SSH_KEEP="5m")
    first = kept.run("clients", env=env)
    assert first.status == 0 and first.err == ""
    kept.keeper()
    for _ in range(3):
        outcome = kept.run("clients", env=env)
        assert (outcome.status, outcome.out, outcome.err) == (0, first.out, "")
    assert logins() == before + 1


def test_without_the_setting_nothing_is_left_behind(device, kept):
    assert_success(kept.run("ping"))
    assert not kept.directory.exists()


@pytest.mark.parametrize("value", ["5", "-5m", "soon", "5x"])
def test_an_unreadable_keep_setting_is_an_error_before_any_login(device, kept, value):
    before = logins()
    outcome = kept.run("ping", env=dict(kept.env, UDM_SSH_KEEP=value))
    assert outcome.status == 1
    assert outcome.err.startswith("Error: invalid UDM_SSH_KEEP \"%s\": " % value), outcome.err
    assert logins() == before


@pytest.mark.both_paths
def test_a_captured_command_returns_and_the_keeper_stays(device, kept):
    # Run by a shell whose $(...) waits for the end of the command's output:
    # the keeper must hold none of it.
    script = 'x=$(UDM_SSH_KEEP=5m "$0" ping) && printf %s "$x"'
    started = time.monotonic()
    completed = subprocess.run(["bash", "-c", script, BINARY], env=kept.env, cwd=kept.workdir,
                               capture_output=True, timeout=60)
    assert (completed.returncode, completed.stdout, completed.stderr) == (0, b"success", b"")
    assert time.monotonic() - started < 30
    pid = kept.keeper()
    assert alive(pid)


@pytest.mark.both_paths
def test_the_keeper_is_detached_and_holds_nothing_of_the_command(device, kept):
    secret = pathlib.Path(sandbox_dir() / "password").read_text()
    env = {k: v for k, v in kept.env.items() if k != "UDM_SSH_PASSWORD"}
    env["UDM_SSH_KEEP"] = "5m"
    outcome = kept.run("-p", secret, "ping", env=env)
    assert_success(outcome)
    pid = kept.keeper()
    proc = pathlib.Path("/proc/%d" % pid)
    cmdline = (proc / "cmdline").read_bytes()
    assert cmdline.split(b"\0")[0] == b"lanscry: keeping the connection to " + login().encode()
    assert secret.encode() not in cmdline
    assert secret.encode() not in (proc / "environ").read_bytes()
    # Its own session, and standard streams on /dev/null.
    assert os.getsid(pid) == pid
    for stream in ("0", "1", "2"):
        assert os.readlink(proc / "fd" / stream) == "/dev/null"
    assert os.readlink(proc / "cwd") == "/"


@pytest.mark.both_paths
def test_the_keeper_keeps_no_descriptor_the_command_inherited(device, kept):
    # A pipe the command was given beyond its standard streams, as a script's
    # `exec 3>` would: once the command has ended, the reader must see the
    # end, which it would not while the keeper held the write end.
    reader, writer = os.pipe()
    try:
        completed = subprocess.run([BINARY, "ping"], env=dict(kept.env, UDM_SSH_KEEP="5m"),
                                   cwd=kept.workdir, stdin=subprocess.DEVNULL,
                                   capture_output=True, pass_fds=(writer,), timeout=60)
        os.close(writer)
        writer = None
        assert (completed.returncode, completed.stdout) == (0, b"success\n"), completed
        pid = kept.keeper()
        pipe = "pipe:[%d]" % os.fstat(reader).st_ino
        held = [os.readlink(fd) for fd in pathlib.Path("/proc/%d/fd" % pid).iterdir()]
        assert pipe not in held, held
        readable, _, _ = select.select([reader], [], [], 10)
        assert readable and os.read(reader, 1) == b""
    finally:
        os.close(reader)
        if writer is not None:
            os.close(writer)


@pytest.mark.both_paths
def test_ctrl_c_of_a_command_leaves_the_keeper(device, kept):
    assert kept.run("connect").status == 0
    pid = kept.keeper()
    device.fail_point(["find"], mode={"times": 1}, block_ms=3000)
    command = subprocess.Popen([BINARY, "clients"], env=kept.env, cwd=kept.workdir,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    time.sleep(1)
    # What the terminal does on Ctrl-C: SIGINT to the command's process group.
    os.killpg(command.pid, signal.SIGINT)
    assert command.wait(30) != 0
    assert alive(pid)
    assert_success(kept.run("ping"))


# --- safety -------------------------------------------------------------------


def test_a_directory_others_may_enter_is_refused_by_name(device, kept):
    kept.directory.mkdir(mode=0o755)
    os.chmod(kept.directory, 0o755)
    outcome = kept.run("connect")
    assert (outcome.status, outcome.out) == (1, "")
    assert outcome.err == ("Error: refusing the kept-connection directory %s: others may use it "
                           "(mode 0755; it must be 0700)\n" % kept.directory)
    # A command goes on without it, and says so.
    before = logins()
    outcome = kept.run("ping", env=dict(kept.env, UDM_SSH_KEEP="5m"))
    assert (outcome.status, outcome.out) == (0, "success\n")
    assert outcome.err == ("lanscry: refusing the kept-connection directory %s: others may use "
                           "it (mode 0755; it must be 0700); logging in without it\n"
                           % kept.directory)
    assert logins() == before + 1
    assert list(kept.directory.iterdir()) == []


@pytest.mark.both_paths
def test_another_users_connection_is_refused(device, kept_in_tmp):
    if os.geteuid() != 0:
        pytest.skip("only root can act as another user")
    kept = kept_in_tmp
    assert kept.run("connect").status == 0
    pid = kept.keeper()
    path = kept.sockets()[0]
    # Let the other user reach the socket at all, as a mistake might.
    for p in (kept.runtime, kept.directory):
        os.chmod(p, 0o711)
    os.chmod(path, 0o777)
    # The keeper closes the connection unanswered: the question cannot even
    # be sent whole, or it reads as the end.
    probe = ("import socket, sys\n"
             "s = socket.socket(socket.AF_UNIX)\n"
             "s.connect(sys.argv[1])\n"
             "s.settimeout(10)\n"
             "try:\n"
             "    s.sendall(b'LSKP/1 probe %s\\n')\n"
             "    answer = s.recv(100)\n"
             "except OSError as e:\n"
             "    answer = b''\n"
             "sys.stdout.write(repr(answer))\n" % login())
    try:
        completed = subprocess.run(["/usr/bin/python3", "-c", probe, str(path)], user=65534,
                                   capture_output=True, timeout=30)
    finally:
        for p in (kept.runtime, kept.directory, path):
            os.chmod(p, 0o700)
    assert (completed.returncode, completed.stdout) == (0, b"b''"), completed
    # The same question from this user is answered.
    with socket.socket(socket.AF_UNIX) as s:
        s.connect(str(path))
        s.sendall(b"LSKP/1 probe %s\n" % login().encode())
        s.settimeout(10)
        assert s.recv(100) == b"ok %s 600\n" % login().encode()
    assert alive(pid)


@pytest.mark.both_paths
def test_a_stale_socket_is_removed_and_the_command_logs_in(device, kept):
    assert kept.run("connect").status == 0
    pid = kept.keeper()
    path = kept.sockets()[0]
    os.kill(pid, signal.SIGKILL)
    assert wait_until(lambda: not alive(pid))
    assert path.exists()
    before = logins()
    assert_success(kept.run("ping"))
    assert logins() == before + 1
    assert not path.exists()


def sshd_sessions():
    """The sandbox sshd's processes that serve a connection: its children."""
    master = int((sandbox_dir() / "sshd.pid").read_text())
    children = []
    for stat in pathlib.Path("/proc").glob("[0-9]*/stat"):
        try:
            fields = stat.read_text().rsplit(")", 1)[1].split()
        except (FileNotFoundError, IndexError):
            continue
        if int(fields[1]) == master:
            children.append(int(stat.parent.name))
    return children


def test_the_device_closing_the_connection_ends_the_keeper(device, kept):
    assert kept.run("connect").status == 0
    pid = kept.keeper()
    sessions = sshd_sessions()
    assert len(sessions) == 1, sessions
    os.kill(sessions[0], signal.SIGTERM)
    assert wait_until(lambda: not alive(pid))
    assert kept.sockets() == []
    before = logins()
    assert_success(kept.run("ping"))
    assert logins() == before + 1


def test_the_device_closing_the_connection_under_a_command_is_reported_as_lost(device, kept):
    assert kept.run("connect").status == 0
    pid = kept.keeper()
    device.fail_point(["find"], mode={"times": 1}, block_ms=3000)
    command = subprocess.Popen([BINARY, "clients"], env=kept.env, cwd=kept.workdir,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    time.sleep(1)
    sessions = sshd_sessions()
    assert len(sessions) == 1, sessions
    os.kill(sessions[0], signal.SIGTERM)
    out, err = command.communicate(timeout=60)
    assert (command.returncode, out) == (255, b"")
    assert err.startswith(b"Error: ssh: the connection to the device was lost (the kept "
                          b"connection to %s ended): " % login().encode()), err
    assert wait_until(lambda: not alive(pid))


@pytest.mark.both_paths
def test_twenty_commands_at_once_each_get_their_own_answer(device, kept):
    assert kept.run("connect").status == 0
    kept.keeper()
    before = logins()
    collections = ["user", "device", "site", "networkconf", "wlanconf"]
    expected = {c: kept.run("dump", "ace", c).out for c in collections}
    results = [None] * 20

    def one(i):
        collection = collections[i % len(collections)]
        results[i] = (collection, kept.run("dump", "ace", collection))

    threads = [threading.Thread(target=one, args=(i,)) for i in range(20)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for collection, outcome in results:
        assert (outcome.status, outcome.err) == (0, "")
        assert outcome.out == expected[collection], collection
    assert logins() == before


@pytest.mark.both_paths
def test_a_command_that_stops_reading_holds_up_no_other(device, kept):
    device.load_fixture("ace", "big", [{"i": i, "pad": "x" * 1000} for i in range(20000)])
    assert kept.run("connect").status == 0
    kept.keeper()
    # A dump whose output nobody reads: its pipe fills, then its socket.
    stuck = subprocess.Popen([BINARY, "dump", "ace", "big", "--lines"], env=kept.env,
                             cwd=kept.workdir, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        time.sleep(2)
        for _ in range(3):
            assert_success(kept.run("ping", timeout=20))
    finally:
        stuck.kill()
        stuck.wait()


# --- completion from the device --------------------------------------------------


def test_dump_completes_names_only_through_a_kept_connection(device, kept):
    before = logins()
    outcome = kept.run("__complete", "dump", "")
    assert (outcome.status, outcome.out) == (0, ":0\n")
    assert logins() == before
    assert kept.run("connect").status == 0
    outcome = kept.run("__complete", "dump", "")
    assert outcome.out == "ace\nace_stat\nadmin\nconfig\nlocal\n:4\n"
    outcome = kept.run("__complete", "dump", "ace", "")
    assert outcome.out == ("user\ndevice\nsite\nnetworkconf\nwlanconf\nsetting\nevent\nalarm\n"
                           ":4\n")
    outcome = kept.run("__complete", "dump", "ace", "d")
    assert outcome.out == "device\n:4\n"
    outcome = kept.run("__complete", "dump", "-t", "ace_stat", "stat_h")
    assert outcome.out == "stat_hourly\n:4\n"
    # Fields are not the device's to offer.
    assert kept.run("__complete", "dump", "ace", "user", "").out == ":0\n"
    assert logins() == before + 1


def test_site_completes_only_through_a_kept_connection(device, kept):
    before = logins()
    # Nothing without one, not even files: a site is never a file.
    outcome = kept.run("__complete", "clients", "--site", "")
    assert (outcome.status, outcome.out) == (0, ":4\n")
    assert logins() == before
    assert kept.run("connect").status == 0
    # Each site by the name its pages show, described by its short name.
    outcome = kept.run("__complete", "clients", "--site", "")
    assert (outcome.status, outcome.out) == (0, "Default\tdefault\nShop\tk7t2qx9m\n:4\n")
    assert kept.run("__complete", "devices", "--site", "S").out == "Shop\tk7t2qx9m\n:4\n"
    # Matched as typed, as the shells match: the short name where that is
    # what the word begins.
    assert kept.run("__complete", "devices", "--site", "d").out == "default\tDefault\n:4\n"
    assert kept.run("__complete", "clients", "-r", "csv", "--site=k").out == (
        "k7t2qx9m\tShop\n:4\n")
    assert kept.run("__complete", "clients", "--site", "x").out == ":4\n"
    # A name a shell would split or read is offered by the short name.
    device.load_fixture("ace", "site", '[{"_id": {"$oid": "5f1e2d3c4b5a697887766550"}, '
                                       '"name": "default", "desc": "Main office"}, '
                                       '{"_id": "lab", "name": "lab", "desc": "Lab $HOME"}]')
    outcome = kept.run("__complete", "clients", "--site", "")
    assert outcome.out == "default\tMain office\nlab\tLab $HOME\n:4\n"
    assert logins() == before + 1


def test_completion_gives_up_on_a_keeper_that_does_not_answer(device, kept):
    # A socket where a keeper would be, that takes connections and says
    # nothing: a keeper that is stuck.
    assert kept.run("connect").status == 0
    path = kept.sockets()[0]
    kept.run("disconnect")
    assert wait_until(lambda: not path.exists())
    kept.directory.mkdir(mode=0o700, exist_ok=True)
    with socket.socket(socket.AF_UNIX) as silent:
        silent.bind(str(path))
        os.chmod(path, 0o700)
        silent.listen(16)
        started = time.monotonic()
        outcome = kept.run("__complete", "dump", "")
        took = time.monotonic() - started
        site = kept.run("__complete", "clients", "--site", "")
    assert (outcome.status, outcome.out) == (0, ":0\n")
    assert took < 10, took
    assert (site.status, site.out) == (0, ":4\n")


# --- round trips ------------------------------------------------------------------


@pytest.mark.both_paths
def test_a_kept_ping_takes_one_round_trip_on_a_long_link(device, kept):
    with DelayProxy(("127.0.0.1", ssh_port()), one_way=0.3) as proxy:
        home = kept.workdir / "proxied"
        (home / ".ssh").mkdir(parents=True)
        known = (sandbox_dir() / "home" / ".ssh" / "known_hosts").read_text()
        (home / ".ssh" / "known_hosts").write_text(
            known.replace("]:%d " % ssh_port(), "]:%d " % proxy.port))
        env = dict(kept.env, HOME=str(home),
                   UDM_SSH_ADDRESS="%s@127.0.0.1:%d" % (USER, proxy.port))
        assert kept.run("connect", env=env).status == 0
        kept.keeper()
        # The first command takes the channel the login opened; the keeper
        # then opens and greets a spare meanwhile, which takes its own round
        # trips: wait until both are idle.
        assert_success(kept.run("ping", env=env))
        time.sleep(2)
        before = len(proxy.client_write_times())
        assert_success(kept.run("ping", env=env))
        time.sleep(1)
        writes = proxy.client_write_times()[before:]
    bursts = []
    for t in writes:
        if bursts and t - bursts[-1][-1] < 0.3:
            bursts[-1].append(t)
        else:
            bursts.append([t])
    assert len(bursts) == 1, writes
