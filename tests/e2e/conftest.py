"""Shared helpers for the end-to-end tests: run the built lanscry binary."""

import os
import pathlib
import select
import shutil
import signal
import subprocess
import tempfile

import pytest

# A test run started in the background of a shell without job control (`cmd
# &` in a script) ignores SIGINT, and every program it starts would inherit
# that: a Ctrl-C the tests send would then be lost. The tests model a
# terminal, whose foreground programs take SIGINT: with Python's own handler
# here, they start with the default action again.
if signal.getsignal(signal.SIGINT) == signal.SIG_IGN:
    signal.signal(signal.SIGINT, signal.default_int_handler)

BINARY = os.environ.get("LANSCRY_BIN") or os.path.join(
    os.path.dirname(__file__), "..", "..", "build", "src", "lanscry")
# The stand-alone tunnel (tests/tools/tunnel_probe), built next to the binary;
# CTest names the one that matches the binary.
PROBE = pathlib.Path(os.environ.get("LANSCRY_PROBE") or
                     pathlib.Path(BINARY).resolve().parents[1] / "tests" / "tunnel_probe")

# Never the program's default 192.168.1.1: nothing may leave this machine.
LOOPBACK_ADDRESS = "127.0.0.1:1"


def require_tool(name):
    """Skips the test when the program name is not installed, except where
    LANSCRY_REQUIRE_TOOLS is set (scripts/test, CI): there every tool is
    installed by scripts/install-deps, and a missing one fails the test
    rather than letting it pass unrun."""
    if shutil.which(name):
        return
    if os.environ.get("LANSCRY_REQUIRE_TOOLS"):
        pytest.fail("%s is not installed (scripts/install-deps installs it)" % name)
    pytest.skip("%s is not installed" % name)


class Outcome:
    def __init__(self, completed):
        self.status = completed.returncode
        self.out = completed.stdout.decode("utf-8", "surrogateescape")
        self.err = completed.stderr.decode("utf-8", "surrogateescape")

    def __repr__(self):
        return f"Outcome(status={self.status}, out={self.out!r}, err={self.err!r})"


def offline_env(home):
    """An environment that points lanscry at loopback and an empty home."""
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("UDM_") and k != "BASH_COMP_DEBUG_FILE"}
    env["HOME"] = home
    env["UDM_SSH_ADDRESS"] = LOOPBACK_ADDRESS
    return env


def run(*args, env=None, cwd=None, stdin=subprocess.DEVNULL, timeout=60):
    completed = subprocess.run([BINARY, *args], env=env, cwd=cwd, stdin=stdin,
                               capture_output=True, timeout=timeout)
    return Outcome(completed)



def local_address_and_error(err):
    """From the standard error of a failed `--debug` run: the tunnel's local
    address (its first log line names it) and the last line, the error."""
    log, error = err[:-1].rsplit("\n", 1)
    return log.split("\n")[0].split(" accepting connections at ")[1], error

@pytest.fixture
def workdir():
    with tempfile.TemporaryDirectory(prefix="lanscry-e2e-") as path:
        yield path


@pytest.fixture
def lanscry(workdir):
    """Runs lanscry offline, in an empty working directory."""
    env = offline_env(workdir)

    def invoke(*args, **kwargs):
        kwargs.setdefault("env", env)
        kwargs.setdefault("cwd", workdir)
        return run(*args, **kwargs)

    return invoke


def read_terminal(master):
    """Everything written to a pseudo-terminal until its other end closes;
    closes master."""
    out = bytearray()
    while True:
        ready, _, _ = select.select([master], [], [], 60)
        assert ready, "no output within a minute"
        try:
            chunk = os.read(master, 65536)
        except OSError:  # the other end closed
            break
        if not chunk:
            break
        out += chunk
    os.close(master)
    return bytes(out)


def pytest_configure(config):
    config.addinivalue_line(
        "markers",
        "both_paths: also run against the program that takes the POSIX path of every "
        "system call (e2e-posix.<file>; tests/e2e/CMakeLists.txt)")
