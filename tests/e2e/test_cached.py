"""tests/cached: a test runs again exactly when one of its inputs changed."""

import os
import pathlib
import subprocess

CACHED = pathlib.Path(__file__).resolve().parent.parent / "cached"


def make_test(path, status):
    # A stand-in for a unit test executable: it counts its runs.
    path.write_text("#!/bin/sh\necho run >> \"$0.runs\"\nexit %d\n" % status)
    path.chmod(0o755)


def runs(path):
    marks = pathlib.Path(str(path) + ".runs")
    return len(marks.read_text().splitlines()) if marks.exists() else 0


def cached(build, test, *extra, env=None):
    return subprocess.run([str(CACHED), str(build), "unit.fake", "unit", "--", str(test), *extra],
                          env=dict(os.environ, **(env or {})), capture_output=True, text=True)


def test_a_passed_test_is_not_run_again_until_an_input_changes(tmp_path):
    test = tmp_path / "unit_fake"
    make_test(test, 0)
    assert cached(tmp_path, test).returncode == 0
    second = cached(tmp_path, test)
    assert (second.returncode, runs(test)) == (0, 1)
    assert second.stdout == ("unit.fake: passed before with the same inputs; not run again "
                             "(LANSCRY_TEST_CACHE=off runs it)\n")
    # Each kind of input: the command line, a setting, the executable.
    assert cached(tmp_path, test, "--more").returncode == 0 and runs(test) == 2
    assert cached(tmp_path, test, env={"LANSCRY_X": "1"}).returncode == 0 and runs(test) == 3
    test.write_text(test.read_text() + "# changed\n")
    assert cached(tmp_path, test).returncode == 0 and runs(test) == 4
    assert cached(tmp_path, test, env={"LANSCRY_TEST_CACHE": "off"}).returncode == 0
    assert runs(test) == 5


def test_a_failed_test_runs_every_time(tmp_path):
    test = tmp_path / "unit_fake"
    make_test(test, 0)
    cached(tmp_path, test)
    make_test(test, 3)
    assert [cached(tmp_path, test).returncode for _ in range(2)] == [3, 3]
    assert runs(test) == 3
