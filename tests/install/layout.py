"""What an installed lanscry consists of, relative to its prefix, and how the
tests run an installed lanscry."""

import os
import re
import subprocess
import tempfile

SOURCE_DIR = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

BINARY = "bin/lanscry"
# Where each shell loads completions from by default.
COMPLETIONS = {
    "bash": "share/bash-completion/completions/lanscry",
    "zsh": "share/zsh/vendor-completions/_lanscry",
    "fish": "share/fish/vendor_completions.d/lanscry.fish",
}
DOCS = ["share/doc/lanscry/copyright", "share/doc/lanscry/changelog.gz"]

# Never the program's default 192.168.1.1: nothing may leave this machine.
LOOPBACK_ADDRESS = "127.0.0.1:1"


def man_page(name):
    return f"share/man/man1/{name}.1.gz"


def expected_files(page_names):
    """Every file of an installation whose commands have those man pages."""
    return {BINARY, *COMPLETIONS.values(), *DOCS, *(man_page(n) for n in page_names)}


def project_version():
    """The release in the top-level CMakeLists.txt."""
    with open(os.path.join(SOURCE_DIR, "CMakeLists.txt")) as f:
        return re.search(r"project\(lanscry VERSION (\S+)", f.read()).group(1)


def offline_env(home):
    """An environment that points lanscry at loopback and an empty home."""
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("UDM_") and k != "BASH_COMP_DEBUG_FILE"}
    env["HOME"] = home
    env["UDM_SSH_ADDRESS"] = LOOPBACK_ADDRESS
    return env


def run(binary, *args, home):
    return subprocess.run([binary, *args], env=offline_env(home), cwd=home, capture_output=True,
                          text=True, timeout=60, stdin=subprocess.DEVNULL)


def reference_pages(binary):
    """The program's own list of documented commands, from its Markdown
    pages: {man page name: short description}. A man page per Markdown page
    is what the man page generator promises."""
    pages = {}
    with tempfile.TemporaryDirectory(prefix="lanscry-docs-") as home:
        out = os.path.join(home, "docs")
        result = run(binary, "docs", "-o", out, home=home)
        assert result.returncode == 0, result.stderr
        for name in os.listdir(out):
            with open(os.path.join(out, name)) as f:
                lines = f.read().split("\n")
            assert lines[0].startswith("## "), name
            pages[lines[0][3:].replace(" ", "-")] = lines[2]
    return pages


def escaped(text):
    """Text as roff source writes it: hyphens as minus signs."""
    return text.replace("\\", "\\e").replace("-", "\\-")


def title_line(page_name, version):
    return f'.TH {escaped(page_name.upper())} 1 "" "lanscry {escaped(version)}" "User Commands"'


def render_man_page(path_or_name, local=True):
    """Renders a man page as plain ASCII text; returns the completed process
    (stderr holds what man and groff warned about)."""
    env = dict(os.environ, MANWIDTH="200", LC_ALL="C", MANPAGER="cat", PAGER="cat")
    args = ["man", "--warnings"] + (["-l"] if local else []) + [path_or_name]
    return subprocess.run(args, env=env, capture_output=True, text=True, timeout=60)


def name_section(rendered):
    """The NAME section of a rendered page as one line."""
    lines = rendered.split("\n")
    start = lines.index("NAME") + 1
    words = []
    for line in lines[start:]:
        if not line.strip():
            break
        words.append(line.strip())
    return " ".join(words)
