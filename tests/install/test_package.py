"""The Debian package, for real: built by scripts/package, inspected
(contents, fields, lintian), installed with dpkg, used from the installed
location (the program, man, TAB completion in new login shells of bash, zsh
and fish), removed without a trace. The package is removed even when a test
fails.

Needs root (dpkg -i); skipped otherwise, and skipped where a lanscry package
that this test did not install is present, which it would replace."""

import os
import re
import shutil
import subprocess
import tempfile
import time
import uuid

import pytest

import layout

PACKAGE_BUILD_DIR = os.environ.get("LANSCRY_PACKAGE_BUILD_DIR") or os.path.join(
    layout.SOURCE_DIR, "build", "package")
# A tree already built to package as it is (the test build), instead of a
# Release build of its own.
PACKAGE_FROM_BUILD = os.environ.get("LANSCRY_PACKAGE_FROM_BUILD")
# Present while this test has the package installed: a run that was killed
# before removing it lets the next run take over instead of skipping.
MARKER = os.path.join(tempfile.gettempdir(), "lanscry-package-test.installed")

if os.geteuid() != 0:
    pytest.skip("dpkg -i needs root", allow_module_level=True)


def sh(*args, check=True, timeout=120, **kwargs):
    result = subprocess.run(args, capture_output=True, text=True, timeout=timeout, **kwargs)
    if check:
        assert result.returncode == 0, f"{' '.join(args)}:\n{result.stdout}{result.stderr}"
    return result


def package_installed():
    result = sh("dpkg-query", "-W", "-f=${Status}", "lanscry", check=False)
    return result.returncode == 0 and result.stdout.endswith(" installed")


def purge():
    status = sh("dpkg-query", "-W", "-f=${Status}", "lanscry", check=False)
    if status.returncode == 0 and not status.stdout.endswith(" not-installed"):
        sh("dpkg", "--purge", "lanscry", timeout=300)
    if os.path.exists(MARKER):
        os.remove(MARKER)


@pytest.fixture(scope="module")
def deb():
    if package_installed() and not os.path.exists(MARKER):
        pytest.skip("a lanscry package is installed on this machine; this test would replace it")
    purge()
    script = os.path.join(layout.SOURCE_DIR, "scripts", "package")
    if PACKAGE_FROM_BUILD:
        result = sh(script, "--from-build", PACKAGE_FROM_BUILD, timeout=600)
    else:
        result = sh(script, PACKAGE_BUILD_DIR, timeout=1100)
    path = result.stdout.strip().split("\n")[-1]
    assert path.endswith(".deb") and os.path.isfile(path), result.stdout + result.stderr
    return path


@pytest.fixture(scope="module")
def unpacked(deb, tmp_path_factory):
    root = tmp_path_factory.mktemp("unpacked")
    sh("dpkg-deb", "-x", deb, str(root))
    return root


@pytest.fixture(scope="module")
def pages(unpacked):
    return layout.reference_pages(str(unpacked / "usr" / layout.BINARY))


def field(deb, name):
    return sh("dpkg-deb", "-f", deb, name).stdout.strip()


def test_fields(deb):
    assert field(deb, "Package") == "lanscry"
    assert field(deb, "Version") == layout.project_version()
    assert field(deb, "Architecture") == sh("dpkg", "--print-architecture").stdout.strip()
    assert field(deb, "Section") == "admin"
    assert field(deb, "Maintainer").startswith("lanscry developers <")
    summary, *long_description = field(deb, "Description").split("\n")
    assert summary and long_description


def packages_providing(soname):
    """The installed packages that hold a library of that name in the
    system's library directory."""
    multiarch = sh("dpkg-architecture", "-qDEB_HOST_MULTIARCH").stdout.strip()
    owners = set()
    for line in sh("dpkg-query", "-S", f"*/{multiarch}/{soname}").stdout.splitlines():
        names, _ = line.split(": ", 1)
        owners.update(name.strip().split(":")[0] for name in names.split(","))
    return owners


def test_depends_on_the_package_of_every_linked_library(deb, unpacked):
    depends = {alternative.strip().split(" ")[0]
               for dependency in field(deb, "Depends").split(",")
               for alternative in dependency.split("|")}
    binary = unpacked / "usr" / layout.BINARY
    dynamic = sh("readelf", "-d", str(binary)).stdout
    needed = [line.split("[")[1].rstrip("]") for line in dynamic.splitlines()
              if "(NEEDED)" in line]
    # libssh and libcrypto are loaded by the first login, by the names the
    # program holds, instead of at every start.
    loaded = sorted({m.decode() for m in re.findall(rb"lib(?:ssh|crypto)\.so\.[0-9]+",
                                                    binary.read_bytes())})
    assert [name.split(".so")[0] for name in loaded] == ["libcrypto", "libssh"], loaded
    assert not set(loaded) & set(needed), needed
    for soname in needed + loaded:
        assert packages_providing(soname) & depends, (soname, depends)


def test_depends_on_no_database_driver_or_its_chain(deb):
    # The database client is the program's own: nothing of a driver's chain
    # (SASL, Kerberos through it, ICU, encryption, compression) is needed.
    depends = field(deb, "Depends")
    for name in ("libmongoc", "libsasl2", "libicu", "libmongocrypt", "libsnappy", "libzstd"):
        assert name not in depends, depends


def test_contents_are_exactly_the_installation_owned_by_root(deb, pages):
    files, directories = set(), set()
    for line in sh("dpkg-deb", "--contents", deb).stdout.splitlines():
        mode, owner, _, _, _, path = line.split(None, 5)
        assert owner == "root/root", line
        if path.endswith("/"):
            assert mode == "drwxr-xr-x", line
            directories.add(path)
        else:
            is_binary = path == "./usr/" + layout.BINARY
            assert mode == ("-rwxr-xr-x" if is_binary else "-rw-r--r--"), line
            files.add(path)
    assert {"lanscry", "lanscry-clients"} <= set(pages)
    assert files == {"./usr/" + path for path in layout.expected_files(pages)}
    # Nothing outside /usr: no directory of our own elsewhere.
    assert all(d == "./" or d.startswith("./usr/") for d in directories), directories


# The tags of lintian's check of manual pages (documentation/manual), as
# Debian 12's lintian names them.
MANUAL_PAGE_TAGS = {
    "acute-accent-in-manual-page", "bad-so-link-within-manual-page", "bad-whatis-entry",
    "broken-link-to-undocumented", "build-path-in-manual", "country-in-manual",
    "empty-manual-page", "executable-manual-page", "FSSTND-dir-in-manual-page", "groff-message",
    "manual-page-for-system-command", "manual-page-from-template", "manual-page-in-udeb",
    "manual-page-with-generic-name", "no-english-manual-page", "no-manual-page",
    "odd-place-for-manual-page", "pod-conversion-message", "poor-compression-in-manual-page",
    "python-traceback-in-manpage", "spare-manual-page", "stray-folder-in-manual",
    "typo-in-manual-page", "uncompressed-manual-page", "undocumented-manual-page",
    "useless-whatis-entry", "wrong-compression-in-manual-page", "wrong-manual-section",
    "wrong-name-for-manual-page",
}


def about_manual_pages(tag_line):
    """Whether a lintian line ("W: lanscry: <tag> <context>") concerns the
    manual pages: a tag of their check, or any tag about a file of them."""
    words = tag_line.split()
    return (len(words) > 2 and words[2] in MANUAL_PAGE_TAGS) or "usr/share/man/" in tag_line


def test_lintian_finds_no_error_and_no_manual_page_warning(deb):
    result = sh("lintian", "--tag-display-limit", "0", deb, check=False, timeout=600)
    lines = result.stdout.splitlines()
    errors = [line for line in lines if line.startswith("E: ")]
    manual_warnings = [line for line in lines if line.startswith("W: ") and about_manual_pages(line)]
    assert not errors and not manual_warnings and result.returncode == 0, \
        result.stdout + result.stderr


# --- installed ----------------------------------------------------------------

@pytest.fixture(scope="module")
def installed(deb):
    """Installs the package; gives the paths dpkg lists for it. Removes it
    afterwards, whatever happened."""
    with open(MARKER, "w"):
        pass
    try:
        sh("dpkg", "-i", deb, timeout=300, env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
        yield sh("dpkg", "-L", "lanscry").stdout.splitlines()
    finally:
        purge()


@pytest.fixture
def home():
    with tempfile.TemporaryDirectory(prefix="lanscry-package-") as path:
        yield path


def test_installed_program_runs(installed, home):
    assert shutil.which("lanscry", path="/usr/bin") == "/usr/bin/lanscry"
    result = layout.run("/usr/bin/lanscry", "--version", home=home)
    assert result.returncode == 0, result.stderr
    assert result.stdout.startswith(f"lanscry version {layout.project_version()}-")


@pytest.mark.parametrize("page", ["lanscry", "lanscry-clients", "lanscry-completion-bash"])
def test_man_finds_and_renders_the_pages(installed, page):
    assert sh("man", "-w", page).stdout == f"/usr/share/man/man1/{page}.1.gz\n"
    rendered = layout.render_man_page(page, local=False)
    assert rendered.returncode == 0 and rendered.stderr == "", rendered.stderr
    assert layout.name_section(rendered.stdout).startswith(f"{page} - ")


# --- TAB completion in new login shells ---------------------------------------

class Terminal:
    """A shell in a private tmux server, typed into and read back."""

    def __init__(self, env, cwd):
        self.socket = "lanscry-package-" + uuid.uuid4().hex[:8]
        self.env, self.cwd = env, cwd

    def tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.socket, *args], env=self.env, cwd=self.cwd,
                              capture_output=True, text=True, timeout=30)

    def start(self, command):
        self.tmux("new-session", "-d", "-x", "200", "-y", "50", command)

    def type(self, keys):
        self.tmux("send-keys", "-l", keys)

    def press(self, *keys):
        self.tmux("send-keys", *keys)

    def screen(self):
        return self.tmux("capture-pane", "-p").stdout

    def wait_for(self, text, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if text in self.screen():
                return True
            time.sleep(0.1)
        return False

    def close(self):
        self.tmux("kill-server")


# How each shell is started as a new login shell, what its user's start-up
# file holds (zsh completes only after compinit, which Debian leaves to the
# user), and what the test types first for a prompt it can recognise.
SHELLS = {
    "bash": ("bash --login", None, "PS1='READY> '\n"),
    "zsh": ("zsh --login", (".zshrc", "autoload -U compinit\ncompinit\n"), "PS1='READY> '\n"),
    "fish": ("fish --login", None,
             "set -g fish_autosuggestion_enabled 0; "
             "function fish_prompt; echo -n 'READY> '; end\n"),
}


@pytest.fixture
def terminal(home):
    env = layout.offline_env(home)
    env.pop("TMUX", None)
    term = Terminal(env, home)
    yield term
    term.close()


@pytest.mark.parametrize("shell", sorted(SHELLS))
def test_tab_completion_in_a_new_login_shell(installed, terminal, home, shell):
    command, startup_file, prompt = SHELLS[shell]
    if startup_file:
        with open(os.path.join(home, startup_file[0]), "w") as f:
            f.write(startup_file[1])
    terminal.start(command)
    terminal.type(prompt)
    assert terminal.wait_for("READY> "), terminal.screen()
    terminal.type("command -v lanscry\n")
    assert terminal.wait_for("\n/usr/bin/lanscry\n"), terminal.screen()
    for typed, expected in [("lanscry cl", "READY> lanscry clients #"),
                            ("lanscry clients --o", "READY> lanscry clients --output #")]:
        terminal.type(typed)
        terminal.press("Tab")
        time.sleep(0.3)
        # A marker typed after the completion shows the blank the shell
        # added, which the captured screen would otherwise trim.
        terminal.type("#")
        assert terminal.wait_for(expected), f"{typed!r}:\n{terminal.screen()}"
        terminal.press("C-u")


# --- removal: runs last, on what the tests above installed --------------------

def test_removal_leaves_no_file(installed):
    sh("dpkg", "-r", "lanscry", timeout=300)
    left = []
    for path in installed:
        if not os.path.lexists(path):
            continue
        shared = os.path.isdir(path) and sh("dpkg-query", "-S", path, check=False).returncode == 0
        if not shared:
            left.append(path)
    assert left == []
    assert not os.path.exists("/usr/share/doc/lanscry")
