"""`cmake --install` of the build under test into a staging prefix: exactly
the expected files, each where its tool looks and each what it should be."""

import gzip
import os
import stat
import subprocess

import pytest

import layout

BUILD_DIR = os.environ.get("LANSCRY_BUILD_DIR") or os.path.join(layout.SOURCE_DIR, "build")


@pytest.fixture(scope="module")
def prefix(tmp_path_factory):
    prefix = tmp_path_factory.mktemp("prefix")
    result = subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", str(prefix)],
                            capture_output=True, text=True, timeout=120)
    assert result.returncode == 0, result.stdout + result.stderr
    return prefix


@pytest.fixture(scope="module")
def binary(prefix):
    return str(prefix / layout.BINARY)


@pytest.fixture(scope="module")
def pages(binary):
    return layout.reference_pages(binary)


@pytest.fixture
def home(tmp_path):
    return str(tmp_path)


def installed_files(prefix):
    found = set()
    for directory, _, files in os.walk(prefix):
        for name in files:
            found.add(os.path.relpath(os.path.join(directory, name), prefix))
    return found


def test_installs_exactly_the_expected_files(prefix, pages):
    assert {"lanscry", "lanscry-clients", "lanscry-completion-bash"} <= set(pages)
    assert installed_files(prefix) == layout.expected_files(pages)


def test_only_the_program_is_executable(prefix):
    for path in installed_files(prefix):
        mode = stat.S_IMODE(os.stat(prefix / path).st_mode)
        assert mode == (0o755 if path == layout.BINARY else 0o644), path


def test_installed_program_runs(binary, home):
    result = layout.run(binary, "--version", home=home)
    assert result.returncode == 0, result.stderr
    assert result.stdout.startswith(f"lanscry version {layout.project_version()}-")


@pytest.mark.parametrize("shell", sorted(layout.COMPLETIONS))
def test_completion_script_is_the_programs(prefix, binary, home, shell):
    result = layout.run(binary, "completion", shell, home=home)
    assert result.returncode == 0, result.stderr
    assert (prefix / layout.COMPLETIONS[shell]).read_text() == result.stdout


def test_man_pages_are_compressed_without_name_or_time(prefix, pages):
    for name in pages:
        header = (prefix / layout.man_page(name)).read_bytes()[:10]
        flags, mtime = header[3], int.from_bytes(header[4:8], "little")
        assert header[:3] == b"\x1f\x8b\x08" and flags == 0 and mtime == 0, (name, header)


def test_man_pages_render_cleanly_under_their_names(prefix, binary, home, pages):
    version = layout.run(binary, "--version", home=home).stdout.split()[-1]
    for name, description in pages.items():
        path = prefix / layout.man_page(name)
        with gzip.open(path, "rt") as f:
            assert f.readline().rstrip("\n") == layout.title_line(name, version)
        rendered = layout.render_man_page(str(path))
        assert rendered.returncode == 0 and rendered.stderr == "", (name, rendered.stderr)
        assert layout.name_section(rendered.stdout) == f"{name} - {description}"
