"""The output of the data commands, all or nothing: an -o file is replaced
whole or not at all (a full disk, a signal), and a result larger than the
memory budget is the same text as one that fits."""

import os
import pathlib
import signal
import subprocess
import tempfile
import time

import pytest

from conftest import BINARY, read_terminal
from sandbox import device, sandbox_env  # noqa: F401 (fixture)

# Every test here takes a path that differs between the two ways of a system
# call: the temporary file beside -o, the unnamed file a result spills to and
# its copy out, the read-ahead of big results.
pytestmark = pytest.mark.both_paths

OLD = "previous content\n" * 36000  # about 600 kB


@pytest.fixture
def workdir():
    with tempfile.TemporaryDirectory(prefix="lanscry-out-") as path:
        yield pathlib.Path(path)


def clients(count, size=1000):
    return [{"_id": i, "name": "client %d" % i, "note": "x" * size, "mac": "m%d" % i}
            for i in range(count)]


def lanscry(workdir, *args, budget=None, stdout=subprocess.PIPE):
    env = sandbox_env()
    if budget is not None:
        env["LANSCRY_TEST_MEMORY_BUDGET"] = str(budget)
    return subprocess.run([BINARY, *args], env=env, cwd=workdir, stdin=subprocess.DEVNULL,
                          stdout=stdout, stderr=subprocess.PIPE, timeout=120)


def leftovers(directory):
    return sorted(p.name for p in directory.iterdir() if ".lanscry-" in p.name)


@pytest.mark.parametrize("args", [
    ["dump", "lab", "big"],
    ["dump", "--table", "lab", "big", "name", "note"],
    ["dump", "--table", "-r", "csv", "lab", "big", "name", "mac"],
])
def test_result_beyond_the_budget_is_the_same_text(device, workdir, args):
    device.load_fixture("lab", "big", clients(300))
    whole = lanscry(workdir, *args)
    assert whole.returncode == 0, whole.stderr
    assert len(whole.stdout) > 4096
    for budget in (0, 4096):
        spilled = lanscry(workdir, *args, budget=budget)
        assert (spilled.returncode, spilled.stdout) == (0, whole.stdout)
        to_file = lanscry(workdir, *args, "-o", "out.txt", budget=budget)
        assert to_file.returncode == 0, to_file.stderr
        assert (workdir / "out.txt").read_bytes() == whole.stdout
    assert leftovers(workdir) == []


@pytest.fixture
def small_disk(workdir):
    """A 1 MB file system, as a full disk or a quota leaves it."""
    mount = workdir / "small"
    mount.mkdir()
    done = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", str(mount)],
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    yield mount
    subprocess.run(["umount", str(mount)], check=True)


@pytest.mark.parametrize("budget", [None, 4096])
def test_full_disk_keeps_the_old_file(device, workdir, small_disk, budget):
    device.load_fixture("lab", "big", clients(1000))
    target = small_disk / "out.json"
    target.write_text(OLD)
    outcome = lanscry(workdir, "dump", "-o", str(target), "lab", "big", budget=budget)
    assert (outcome.returncode, outcome.stdout) == (1, b"")
    assert outcome.stderr == b"Error: write: No space left on device\n"
    assert target.read_text() == OLD
    assert leftovers(small_disk) == []


@pytest.mark.parametrize("signum", [signal.SIGINT, signal.SIGTERM, signal.SIGHUP])
def test_signal_while_writing_keeps_the_old_file(device, workdir, signum):
    # Slow batches, and a budget so small that the text is in the temporary
    # file next to the destination while the signal comes (the JSON export
    # hands on its text a megabyte at a time: 4 MB in all).
    device.load_fixture("lab", "big", clients(200, size=20000))
    device.configure(first_batch_size=10, batch_size=10)
    device.fail_point(["getMore"], mode="alwaysOn", block_ms=200)
    target = workdir / "out.json"
    target.write_text(OLD)
    env = dict(sandbox_env(), LANSCRY_TEST_MEMORY_BUDGET="1000")
    proc = subprocess.Popen([BINARY, "dump", "-o", "out.json", "lab", "big"], env=env, cwd=workdir,
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    deadline = time.monotonic() + 30
    while not leftovers(workdir) and time.monotonic() < deadline and proc.poll() is None:
        time.sleep(0.01)
    assert leftovers(workdir), ("no temporary file while writing", proc.poll(),
                                proc.stderr.read() if proc.poll() is not None else "")
    proc.send_signal(signum)
    out, err = proc.communicate(timeout=30)
    # Ended by the signal itself, as a shell sees it.
    assert proc.returncode == -signum, err
    assert out == b""
    assert target.read_text() == OLD
    assert leftovers(workdir) == []


def slow_retrieval(device):
    device.load_fixture("lab", "big", clients(600, size=100))
    device.configure(first_batch_size=100, batch_size=100)
    device.fail_point(["getMore"], mode="alwaysOn", block_ms=400)


@pytest.mark.parametrize("args", [["dump", "lab", "big"], ["dump", "-t", "lab", "big", "name"]])
def test_progress_on_a_terminal_only(device, workdir, args):
    slow_retrieval(device)
    master, slave = os.openpty()
    proc = subprocess.Popen([BINARY, *args], env=sandbox_env(), cwd=workdir,
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=slave)
    os.close(slave)
    out, _ = proc.communicate(timeout=60)
    err = read_terminal(master)
    assert proc.returncode == 0
    # Rewritten in place, then erased: nothing of it stays on the screen.
    assert b" documents, " in err and b" documents/s, " in err, err
    assert err.startswith(b"\r\x1b[K") and err.endswith(b"\r\x1b[K"), err
    assert b"\n" not in err
    # Standard output is the result alone, the same as without a terminal.
    piped = lanscry(workdir, *args)
    assert (piped.returncode, piped.stderr) == (0, b"")
    assert out == piped.stdout


def test_no_progress_with_the_debug_log(device, workdir):
    slow_retrieval(device)
    master, slave = os.openpty()
    proc = subprocess.Popen([BINARY, "--debug", "dump", "lab", "big"], env=sandbox_env(),
                            cwd=workdir, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=slave)
    os.close(slave)
    assert proc.wait(timeout=60) == 0
    err = read_terminal(master)
    assert b"documents/s" not in err and b"accepting connections" in err
