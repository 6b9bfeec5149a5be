"""The completion scripts in the real shells: bash, zsh and fish."""

import os
import shutil
import subprocess
import time
import uuid

import pytest

from conftest import BINARY, offline_env, require_tool


@pytest.fixture
def shell_env(workdir):
    env = offline_env(workdir)
    env["PATH"] = os.path.dirname(os.path.abspath(BINARY)) + os.pathsep + env["PATH"]
    for name in ("completion.bash", "completion.zsh", "completion.fish"):
        shell = name.split(".")[1]
        with open(os.path.join(workdir, name), "w") as f:
            f.write(subprocess.run([BINARY, "completion", shell], env=env, check=True,
                                   capture_output=True, text=True).stdout)
    with open(os.path.join(workdir, "report-file.txt"), "w") as f:
        f.write("x")
    return env


# --- bash: call the completion function as bash does ---------------------

BASH_DRIVER = r'''
source ./completion.bash
complete_words() {
    COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}; COMPREPLY=()
    __start_lanscry lanscry "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}" 2>/dev/null
    printf '%s|' "${COMPREPLY[@]}"; echo
}
# The line as typed, then its words as bash splits them without the
# bash-completion package: "=" is a word of its own.
complete_line() {
    COMP_LINE=$1; shift
    COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_POINT=${#COMP_LINE}; COMPREPLY=()
    __start_lanscry lanscry "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}" 2>/dev/null
    printf '%s|' "${COMPREPLY[@]}"; echo
}
'''


def bash_complete(shell_env, workdir, *words, function="complete_words"):
    script = BASH_DRIVER + function + " " + " ".join(f"'{w}'" for w in words)
    result = subprocess.run(["bash", "--norc", "--noprofile", "-c", script], env=shell_env,
                            cwd=workdir, capture_output=True, text=True, timeout=30)
    return result.stdout.strip()


@pytest.mark.parametrize("words,expected", [
    (["lanscry", "cl"], "clients|"),
    (["lanscry", "clients", "--o"], "--output|"),
    (["lanscry", "dump", "-o", ""], "|"),      # nothing offered: bash's own file names
    (["lanscry", "completion", "z"], "zsh|"),
    # A flag's value: the last name of a column list.
    (["lanscry", "clients", "--columns", "+last_seen,o"], "+last_seen,oui|"),
    # A flag's values; after "=" (one word, as bash-completion passes it)
    # only the value, which is what bash replaces.
    (["lanscry", "clients", "-r", "cs"], "csv|"),
    (["lanscry", "clients", "--render=c"], "csv|"),
    (["lanscry", "clients", "-fr", "cs"], "csv|"),
    (["lanscry", "list", "--style", "rou"], "rounded|"),
    (["lanscry", "dump", "--ejson", "r"], "relaxed|"),
])
def test_bash_function(shell_env, workdir, words, expected):
    assert bash_complete(shell_env, workdir, *words) == expected


@pytest.mark.parametrize("line,words,expected", [
    ("lanscry clients -r=cs", ["lanscry", "clients", "-r", "=", "cs"], "csv|"),
    ("lanscry list --style=r", ["lanscry", "list", "--style", "=", "r"], "rounded|"),
    # Pieces with a blank between them stay apart: "cs" is an argument.
    ("lanscry clients -r = cs", ["lanscry", "clients", "-r", "=", "cs"], "|"),
])
def test_bash_joins_the_words_bash_split_at_equals(shell_env, workdir, line, words, expected):
    assert bash_complete(shell_env, workdir, line, *words, function="complete_line") == expected


def test_bash_shows_descriptions_when_several_match(shell_env, workdir):
    # Each value padded to the longest (disconnect), then two blanks.
    assert bash_complete(shell_env, workdir, "lanscry", "d") == (
        "devices     (Display UniFi devices)|"
        "disconnect  (End the kept connection)|"
        "dump        (Export collection to JSON or a table)|")


def test_bash_shows_the_meanings_of_several_values(shell_env, workdir):
    assert bash_complete(shell_env, workdir, "lanscry", "clients", "-fr", "m") == (
        "md        (a Markdown pipe table)|markdown  (a Markdown pipe table)|")


def test_bash_registration(shell_env, workdir):
    result = subprocess.run(
        ["bash", "--norc", "--noprofile", "-c", "source ./completion.bash; complete -p lanscry"],
        env=shell_env, cwd=workdir, capture_output=True, text=True)
    assert result.stdout == "complete -o default -F __start_lanscry lanscry\n"


def test_bash_debug_file(shell_env, workdir):
    debug = os.path.join(workdir, "bash-debug.log")
    shell_env["BASH_COMP_DEBUG_FILE"] = debug
    bash_complete(shell_env, workdir, "lanscry", "cl")
    with open(debug) as f:
        log = f.read()
    assert "asking: lanscry __complete cl" in log and "directive: 4" in log


# --- interactive shells in a private tmux server -------------------------

class Terminal:
    def __init__(self, env, cwd):
        self.socket = "lanscry-" + uuid.uuid4().hex[:8]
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
        deadline = time.time() + timeout
        while time.time() < deadline:
            if text in self.screen():
                return True
            time.sleep(0.1)
        return False

    def close(self):
        pid = self.tmux("display-message", "-p", "#{pid}").stdout.strip()
        if pid.isdigit():
            subprocess.run(["kill", pid], capture_output=True)


@pytest.fixture
def terminal(shell_env, workdir):
    require_tool("tmux")
    term = Terminal(shell_env, workdir)
    yield term
    term.close()


def complete_interactively(terminal, typed, expected_line):
    # A marker typed after the completion shows the blank the shell added,
    # which the captured screen would otherwise trim.
    terminal.type(typed)
    terminal.press("Tab")
    time.sleep(0.3)
    terminal.type("#")
    ok = terminal.wait_for(expected_line)
    screen = terminal.screen()
    terminal.press("C-u")
    return ok, screen


@pytest.mark.parametrize("shell,setup", [
    ("bash", "bash --norc --noprofile"),
    ("zsh", "zsh -f"),
])
def test_interactive_completion(terminal, shell, setup):
    require_tool(shell)
    terminal.start(setup)
    # The prompt is spelt in two quoted halves so that the echo of this
    # line, which the terminal may show before the shell reads it, cannot
    # pass for the prompt. (The captured screen drops its trailing blank.)
    if shell == "bash":
        terminal.type("PS1='READY''> '; source ./completion.bash\n")
    else:
        terminal.type("PS1='READY''> '; autoload -U compinit; compinit -u; "
                      "source ./completion.zsh\n")
    assert terminal.wait_for("READY>")
    for typed, expected in [("lanscry cl", "READY> lanscry clients #"),
                            ("lanscry clients --o", "READY> lanscry clients --output #"),
                            ("lanscry dump -o rep", "READY> lanscry dump -o report-file.txt #"),
                            # No space after a column name: another may follow.
                            ("lanscry devices --columns name,upt",
                             "READY> lanscry devices --columns name,uptime#"),
                            ("lanscry clients --render=cs", "READY> lanscry clients --render=csv #"),
                            ("lanscry dump --output=rep",
                             "READY> lanscry dump --output=report-file.txt #"),
                            ("lanscry clients -fr cs", "READY> lanscry clients -fr csv #"),
                            ("lanscry list --style rou", "READY> lanscry list --style rounded #"),
                            # A value no file name stands in for.
                            ("lanscry clients -r rep", "READY> lanscry clients -r rep#")]:
        ok, screen = complete_interactively(terminal, typed, expected)
        assert ok, f"{shell}: {typed!r} did not complete to {expected!r}:\n{screen}"


# --- fish: its own completion query ----------------------------------------

CSV = "csv\tcomma-separated values, the column names on the first line"


@pytest.mark.parametrize("line,expected", [
    ("lanscry cl", ["clients\tDisplay client devices"]),
    ("lanscry clients --o", ["--output\tWrite to file instead of stdout"]),
    ("lanscry dump -o rep", ["report-file.txt"]),
    ("lanscry devices --columns +mo", ["+model\tits model code, such as U6LR or USW24P"]),
    ("lanscry dump --output=rep", ["--output=report-file.txt"]),
    ("lanscry clients -r cs", [CSV]),
    ("lanscry clients --render=cs", ["--render=" + CSV]),
    ("lanscry clients -fr cs", [CSV]),
    ("lanscry list --style rou", ["rounded\ta tree of light lines, its first corner rounded"]),
    ("lanscry clients -r rep", []),
])
def test_fish(shell_env, workdir, line, expected):
    require_tool("fish")
    result = subprocess.run(
        ["fish", "--no-config", "-c", f"source ./completion.fish; complete -C '{line}'"],
        env=shell_env, cwd=workdir, capture_output=True, text=True, timeout=30)
    assert result.stdout.splitlines() == expected, result.stderr
