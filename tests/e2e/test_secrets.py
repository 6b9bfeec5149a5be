"""The SSH password never shows: not in the debug log, not in any error text,
not in help, not in generated pages or scripts. Each case runs with the
password set through each source (-p, UDM_SSH_PASSWORD, .env) and searches
everything the program wrote for it.

Logins that succeed use the sandbox's own password, a random text; logins
that must fail use a distinctive wrong one."""

import pathlib
import socket
import subprocess
import tempfile

import pytest

from conftest import BINARY, Outcome
from sandbox import USER, device, password, sandbox_env, ssh_port  # noqa: F401 (fixture)

WRONG = "Wr0ng-Pa55-7c1e9d-XYZZY"
SOURCES = ["flag", "environment", "dotenv"]
TIMEOUT = 60


@pytest.fixture
def workdir():
    with tempfile.TemporaryDirectory(prefix="lanscry-secrets-") as path:
        yield pathlib.Path(path)


def closed_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def run_with_secret(workdir, secret, source, *args, address=None, dotenv_extra=""):
    """Runs lanscry with the password from source; returns the outcome."""
    env = {k: v for k, v in sandbox_env().items() if k != "UDM_SSH_PASSWORD"}
    if address is not None:
        env["UDM_SSH_ADDRESS"] = address
    flags = []
    if source == "flag":
        flags = ["-p", secret]
    elif source == "environment":
        env["UDM_SSH_PASSWORD"] = secret
    (workdir / ".env").write_text(
        ("UDM_SSH_PASSWORD=%s\n" % secret if source == "dotenv" else "") + dotenv_extra)
    completed = subprocess.run([BINARY, *args, *flags], env=env, cwd=workdir,
                               stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT)
    return Outcome(completed)


def assert_not_shown(secret, outcome, workdir=None):
    assert secret not in outcome.out, outcome
    assert secret not in outcome.err, outcome
    if workdir is not None:
        for path in workdir.rglob("*"):
            if path.is_file() and path.name != ".env":
                assert secret.encode() not in path.read_bytes(), path


# --- the debug log ----------------------------------------------------------------------


@pytest.mark.parametrize("source", SOURCES)
@pytest.mark.parametrize("args", [["ping"], ["list"], ["dump", "ace", "user"]])
def test_password_not_in_debug_log(device, workdir, source, args):
    outcome = run_with_secret(workdir, password(), source, *args, "--debug")
    assert outcome.status == 0, outcome
    assert "accepting connections at" in outcome.err
    assert_not_shown(password(), outcome)


# --- error texts ------------------------------------------------------------------------


@pytest.mark.parametrize("source", SOURCES)
@pytest.mark.parametrize("debug", [False, True])
def test_wrong_password_not_in_error(device, workdir, source, debug):
    outcome = run_with_secret(workdir, WRONG, source, "ping", *(["--debug"] if debug else []))
    assert outcome.status == 255, outcome
    if debug:
        assert "unable to authenticate" in outcome.err, outcome
    assert_not_shown(WRONG, outcome)


@pytest.mark.parametrize("source", SOURCES)
def test_unreachable_host_error_has_no_password(device, workdir, source):
    outcome = run_with_secret(workdir, WRONG, source, "ping", "--debug",
                              address="%s@127.0.0.1:%d" % (USER, closed_port()))
    assert outcome.status == 255, outcome
    assert "server dial" in outcome.err
    assert_not_shown(WRONG, outcome)


@pytest.mark.parametrize("bad_line", [
    "no separator %s here\n" % WRONG,
    "X=%s%s\n" % (WRONG, "x" * 70000),
    "%s\n" % WRONG,
])
def test_bad_dotenv_error_has_no_password(device, workdir, bad_line):
    # The .env loader's failures are silent; the secret from the rejected
    # file must not surface anywhere either.
    outcome = run_with_secret(workdir, WRONG, "dotenv", "ping", "--debug",
                              address="%s@127.0.0.1:%d" % (USER, closed_port()),
                              dotenv_extra=bad_line)
    assert outcome.status == 255, outcome
    assert_not_shown(WRONG, outcome)


@pytest.mark.parametrize("source", SOURCES)
@pytest.mark.parametrize("args", [
    ["pign"],                      # unknown command: suggestion and hint
    ["ping", "--bogus"],           # unknown flag: usage
    ["ping", "--pasword=x"],       # a mistyped password flag
    ["dump", "ace"],               # a handler's own error, after the login
    ["clients", "--render", "x"],  # a bad enumerated value
])
def test_command_errors_have_no_password(device, workdir, source, args):
    outcome = run_with_secret(workdir, password(), source, *args)
    assert outcome.status == 1, outcome
    assert outcome.err.startswith("Error: "), outcome
    assert_not_shown(password(), outcome)


# --- help, pages and scripts ------------------------------------------------------------


@pytest.mark.parametrize("source", SOURCES)
@pytest.mark.parametrize("args", [
    ["--help"], ["ping", "--help"], ["help", "dump"], ["help"], ["list", "-h"],
])
def test_help_has_no_password(device, workdir, source, args):
    outcome = run_with_secret(workdir, password(), source, *args)
    assert outcome.status == 0, outcome
    assert "--password" in outcome.out
    assert_not_shown(password(), outcome)


@pytest.mark.parametrize("source", SOURCES)
@pytest.mark.parametrize("args", [
    ["docs", "-o", "pages"],
    ["completion", "bash"],
    ["completion", "zsh"],
    ["completion", "fish"],
    ["completion", "powershell"],
    ["generate-fig-spec"],
    ["generate-fig-spec", "--include-hidden"],
    ["__complete", "dump", "--"],
    ["__complete", "-p", ""],
])
def test_generated_pages_and_scripts_have_no_password(device, workdir, source, args):
    outcome = run_with_secret(workdir, password(), source, *args)
    assert outcome.status == 0, outcome
    if args[0] == "docs":
        pages = list((workdir / "pages").glob("*.md"))
        assert pages and any("password" in p.read_text() for p in pages)
    else:
        assert outcome.out
    assert_not_shown(password(), outcome, workdir)


@pytest.mark.parametrize("args,status", [
    # A flag the root does not know yet at resolution (--help, a flag of the
    # subcommand) ahead of the password flag: the password must not be
    # taken for a command name and echoed in "unknown command".
    (["--help", "-p", WRONG], 0),
    (["-h", "--password", WRONG, "ping"], 0),
    (["--fixed", "-p", WRONG, "clients"], 255),
    (["-o", "out.txt", "-p", WRONG, "devices"], 255),
])
def test_password_after_a_subcommand_flag_is_not_a_command(device, workdir, args, status):
    env = {k: v for k, v in sandbox_env().items() if k != "UDM_SSH_PASSWORD"}
    env["UDM_SSH_ADDRESS"] = "%s@127.0.0.1:%d" % (USER, closed_port())
    outcome = Outcome(subprocess.run([BINARY, *args], env=env, cwd=workdir,
                                     stdin=subprocess.DEVNULL, capture_output=True,
                                     timeout=TIMEOUT))
    assert outcome.status == status, outcome
    assert_not_shown(WRONG, outcome, workdir)
