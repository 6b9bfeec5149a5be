"""Waits on the device's database, explained: a request or a connection's
handshake that runs out of time says what waited and for how long; on a terminal, a line says what is awaited while
the database keeps the command waiting. Time limits are set low through
LANSCRY_TEST_REPLY_TIMEOUT_MS and LANSCRY_TEST_HANDSHAKE_TIMEOUT_MS."""

import os
import subprocess

import pytest

from conftest import BINARY, local_address_and_error, read_terminal
from sandbox import device, sandbox_env  # noqa: F401 (fixture)
from test_data_commands import lanscry, workdir  # noqa: F401 (fixture)

THINGS = [{"_id": i, "name": "n%d" % i} for i in range(5)]


def limited_env(milliseconds):
    return dict(sandbox_env(), LANSCRY_TEST_REPLY_TIMEOUT_MS=str(milliseconds))


@pytest.mark.both_paths
def test_a_find_that_gets_no_answer_names_the_find_and_the_limit(device, workdir):
    device.load_fixture("lab", "things", THINGS)
    device.fail_point(["find"], mode="alwaysOn", block_ms=5000)
    target = workdir / "out.json"
    target.write_text("before\n")
    outcome = lanscry(workdir, "dump", "-o", "out.json", "lab", "things", env=limited_env(1500))
    assert (outcome.status, outcome.out) == (1, "")
    assert outcome.err == (
        "Error: the device's database did not answer the find on lab.things within 1.5 s\n")
    assert target.read_text() == "before\n"


@pytest.mark.both_paths
def test_a_later_batch_that_never_comes_names_how_far_it_got(device, workdir):
    device.load_fixture("lab", "things", THINGS)
    device.configure(first_batch_size=2, batch_size=2)
    device.fail_point(["getMore"], mode="alwaysOn", block_ms=5000)
    outcome = lanscry(workdir, "dump", "-t", "lab", "things", "name", env=limited_env(1500))
    assert (outcome.status, outcome.out) == (1, "")
    assert outcome.err == (
        "Error: the device's database did not answer the request for more of lab.things "
        "(after 2 documents) within 1.5 s\n"), outcome.err


@pytest.mark.parametrize("command, request_text", [
    (["ping"], "the ping"),
    (["list"], "the list of databases"),
])
def test_other_requests_say_which_waited(device, workdir, command, request_text):
    device.fail_point(["ping", "listDatabases"], mode="alwaysOn", block_ms=5000)
    outcome = lanscry(workdir, *command, env=limited_env(1500))
    assert (outcome.status, outcome.out) == (1, "")
    assert outcome.err == (
        "Error: the device's database did not answer %s within 1.5 s\n" % request_text), outcome.err


def test_a_handshake_that_gets_no_answer_names_its_own_limit(device, workdir):
    # Answered after 4 s: within the limit of a request (300 s), and within
    # the library's default for the handshake (10 s), but not within the
    # handshake's limit of 1.5 s, which the message names.
    device.fail_point(["hello", "isMaster", "ismaster"], mode="alwaysOn", block_ms=4000)
    env = dict(sandbox_env(), LANSCRY_TEST_HANDSHAKE_TIMEOUT_MS="1500")
    outcome = lanscry(workdir, "--debug", "ping", env=env)
    assert (outcome.status, outcome.out) == (1, ""), outcome
    _, error = local_address_and_error(outcome.err)
    assert error == (
        "Error: the device's database did not answer the handshake of a new connection within "
        "1.5 s"), outcome


@pytest.mark.both_paths
def test_a_quick_failure_is_not_called_a_wait(device, workdir):
    # The connection closed at once: the library's message alone, however
    # short the limit.
    device.load_fixture("lab", "things", THINGS)
    device.fail_point(["find"], mode="alwaysOn", close_connection=True)
    outcome = lanscry(workdir, "dump", "lab", "things", env=limited_env(3000))
    assert (outcome.status, outcome.out) == (1, "")
    assert outcome.err.startswith("Error: ") and "did not answer" not in outcome.err, outcome.err


def run_on_terminal_stderr(workdir, *args):
    master, slave = os.openpty()
    proc = subprocess.Popen([BINARY, *args], env=sandbox_env(), cwd=workdir,
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=slave)
    os.close(slave)
    out, _ = proc.communicate(timeout=60)
    return proc.returncode, out, read_terminal(master)


def test_waiting_line_on_a_terminal_then_cleared(device, workdir):
    device.load_fixture("lab", "things", THINGS)
    device.fail_point(["find"], mode={"times": 1}, block_ms=3600)
    status, out, err = run_on_terminal_stderr(workdir, "dump", "--lines", "lab", "things")
    assert status == 0, err
    assert out.count(b"\n") == 5
    lines = err.split(b"\r\x1b[K")
    # Told from 2 s on, once a second, rewritten in place, then erased.
    assert lines[0] == b"" and lines[-1] == b"", err
    shown = [line for line in lines if line]
    assert shown[:2] == [b"waiting for the device's database: find on lab.things, 2 s",
                         b"waiting for the device's database: find on lab.things, 3 s"], err
    assert b"\n" not in err


@pytest.mark.parametrize("flags", [[], ["--debug"]])
def test_no_waiting_line_in_a_pipe_or_with_the_debug_log(device, workdir, flags):
    device.load_fixture("lab", "things", THINGS)
    device.fail_point(["find"], mode={"times": 1}, block_ms=2600)
    if flags:
        status, _, err = run_on_terminal_stderr(workdir, *flags, "dump", "lab", "things")
        assert status == 0 and b"waiting for" not in err and b"accepting" in err, err
    else:
        outcome = lanscry(workdir, "dump", "lab", "things")
        assert (outcome.status, outcome.err) == (0, "")
