"""Device text on a terminal: names that carry escape sequences, C1 and bidi
controls are shown, never acted on, when standard output is a terminal; pipes
and files get the bytes as they are."""

import os
import pathlib
import re
import subprocess
import tempfile
import tty

import pytest

from conftest import BINARY, read_terminal
from sandbox import device, sandbox_env  # noqa: F401 (fixture)

# What a DHCP client or a controller user may name a device.
HOSTILE = {
    "clipboard": "\x1b]52;c;aGVsbG8=\x07",
    "clear": "\x1b[2Jx",
    "title": "\x1b]0;owned\x07",
    "dcs": "\x1bPq#0\x1b\\",
    "report": "\x1b[6n",
    "c1": "\u009b2J\u009d0;t",
    "backspace": "ab\b\bcd\rX",
    "bidi": "abc\u202efdp.exe\u2066\u2067\u2068\u2069",
    "colour": "\x1b[31mred\x1b[0m",
}
USERS = [{"_id": i, "fixed_ip": "10.0.0.%d" % (i + 1), "name": name, "hostname": text,
          "mac": "m%d" % i}
         for i, (name, text) in enumerate(sorted(HOSTILE.items()))]

SGR = re.compile(r"\x1b\[[0-9;:]*m")
CONTROLS = re.compile("[\x00-\x09\x0b-\x1f\x7f\u0080-\u009f\u202a-\u202e\u2066-\u2069]")


@pytest.fixture
def workdir():
    with tempfile.TemporaryDirectory(prefix="lanscry-tty-") as path:
        yield pathlib.Path(path)


def on_terminal(workdir, *args):
    """Runs lanscry with standard output on a pseudo-terminal (raw, so the
    bytes arrive as written); returns status and output."""
    master, slave = os.openpty()
    tty.setraw(slave)
    proc = subprocess.Popen([BINARY, *args], env=sandbox_env(), cwd=workdir,
                            stdin=subprocess.DEVNULL, stdout=slave, stderr=subprocess.PIPE)
    os.close(slave)
    out = read_terminal(master)
    err = proc.stderr.read()
    assert proc.wait(timeout=60) == 0, err
    return out.decode("utf-8")


def in_pipe(workdir, *args):
    proc = subprocess.run([BINARY, *args], env=sandbox_env(), cwd=workdir,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    assert proc.returncode == 0, proc.stderr
    return proc.stdout.decode("utf-8")


def assert_inert(text):
    shown = SGR.sub("", text)
    assert "\x1b" not in shown, repr(text)
    assert not CONTROLS.search(shown), repr(CONTROLS.search(shown))


def assert_aligned(table):
    widths = {len(SGR.sub("", line)) for line in table.rstrip("\n").split("\n")}
    assert len(widths) == 1, table


@pytest.mark.parametrize("args", [
    ["clients"],
    ["clients", "--style", "color"],
    ["dump", "--table", "ace", "user", "name", "hostname"],
    ["dump", "--table", "-r", "csv", "ace", "user", "hostname"],
    ["dump", "--table", "-r", "html", "ace", "user", "hostname"],
    ["dump", "--table", "-r", "md", "ace", "user", "hostname"],
    ["devices"],
    ["dump", "ace", "user"],
])
def test_device_text_is_inert_on_a_terminal(device, workdir, args):
    device.load_fixture("ace", "user", USERS)
    device.load_fixture("ace", "device", [{"ip": "10.0.0.1", "name": HOSTILE["clipboard"],
                                           "mac": "\u202e"}])
    text = on_terminal(workdir, *args)
    assert_inert(text)
    if args[0] in ("clients", "devices") or args[1:2] == ["--table"] and "-r" not in args:
        assert_aligned(text)
    # The controls are there to see, in their visible form (JSON's own
    # escapes in the JSON export).
    if args[0] == "dump" and "--table" not in args:
        assert "\\u001b]52;c;aGVsbG8=\\u0007" in text and "\\u202e" in text
    elif "devices" not in args:
        assert "\\x1b]52;c;aGVsbG8=\\x07" in text
        assert "\\u202e" in text
    # The table's own colours are not touched: the header's, the rows' and
    # the alternate rows' of the "color" look.
    if "color" in args:
        for own in ("\x1b[106;30m", "\x1b[107;30m", "\x1b[47;30m"):
            assert own in text


def test_json_on_a_terminal_escapes_what_a_terminal_acts_on(device, workdir):
    device.load_fixture("ace", "user", [{"_id": 1, "name": "\u009b2J\u202e\u2028\x7f"}])
    text = on_terminal(workdir, "dump", "ace", "user")
    assert text == ('[\n  {\n    "_id": 1,\n    "name": "\\u009b2J\\u202e\\u2028\\u007f"\n  }\n]\n')
    # A pipe gets the JSON rules alone.
    assert in_pipe(workdir, "dump", "ace", "user") == (
        '[\n  {\n    "_id": 1,\n    "name": "\u009b2J\u202e\\u2028\x7f"\n  }\n]\n')


def test_pipes_get_the_bytes_as_they_are(device, workdir):
    device.load_fixture("ace", "user", USERS)
    out = in_pipe(workdir, "dump", "--table", "-r", "csv", "ace", "user", "hostname")
    # The table rules drop carriage returns; everything else stays raw.
    rows = [v.replace("\r", "") for _, v in sorted(HOSTILE.items())]
    assert out == "hostname\n" + "\n".join(rows) + "\n"
    table = in_pipe(workdir, "clients")
    for name in HOSTILE:
        assert name in table
    assert HOSTILE["clipboard"] in table and HOSTILE["bidi"] in table


def test_list_names_on_a_terminal(device, workdir):
    device.load_fixture("ace", "evil\x1b]0;t\x07\u202e", [{"_id": 1}])
    text = on_terminal(workdir, "list")
    assert_inert(text)
    assert "evil\\x1b]0;t\\x07\\u202e" in text
    assert "evil\x1b]0;t\x07\u202e" in in_pipe(workdir, "list")


def test_database_error_on_a_terminal(device, workdir):
    device.fail_point(["find"], mode={"times": 2}, error_code=8,
                      errmsg="refused \x1b]0;owned\x07\u202e")
    master, slave = os.openpty()
    tty.setraw(slave)
    proc = subprocess.Popen([BINARY, "clients"], env=sandbox_env(), cwd=workdir,
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=slave)
    os.close(slave)
    err = read_terminal(master)
    assert proc.wait(timeout=60) == 1
    assert err.decode() == "Error: refused \\x1b]0;owned\\x07\\u202e\n"
    # Standard error in a pipe: the server's words as they are.
    piped = subprocess.run([BINARY, "clients"], env=sandbox_env(), cwd=workdir,
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    assert piped.stderr.decode() == "Error: refused \x1b]0;owned\x07\u202e\n"


def test_output_file_gets_no_colour_from_a_terminal(device, workdir):
    # Standard output is a terminal, but the table goes to a file: the
    # colour look is written without its colour sequences, as in a pipe.
    device.load_fixture("ace", "user", [{"_id": 1, "fixed_ip": "10.0.0.1", "name": "a",
                                         "hostname": "h", "mac": "m"}])
    on_terminal(workdir, "clients", "--style", "color", "-o", "table.txt")
    piped = in_pipe(workdir, "clients", "--style", "color")
    assert "\x1b" not in piped
    assert (workdir / "table.txt").read_text() == piped
