"""The manual pages the build writes (build/tools/man), read the way a user
reads them: through man(1). Every page renders without a single warning;
lanscry(1) has the sections a user of an SSH-based tool looks for; each
command's page lists every value of its enumerated flags and has examples.

Offline: nothing here runs lanscry."""

import os
import pathlib
import re
import subprocess

import pytest

from conftest import BINARY, require_tool

MAN_DIR = pathlib.Path(os.environ.get("LANSCRY_MAN_DIR") or
                       pathlib.Path(BINARY).resolve().parents[1] / "tools" / "man")

COMMAND_PAGES = ["lanscry-clients", "lanscry-connect", "lanscry-devices", "lanscry-disconnect",
                 "lanscry-dump", "lanscry-generate-fig-spec",
                 "lanscry-list", "lanscry-ping"]
PAGES = sorted(["lanscry", "lanscry-completion", "lanscry-completion-bash",
                "lanscry-completion-fish", "lanscry-completion-powershell",
                "lanscry-completion-zsh", *COMMAND_PAGES])

RENDER_VALUES = ["table", "csv", "html", "md, markdown", "json", "jsonl"]
TABLE_STYLES = ["default", "bold", "double", "light", "round, rounded", "color, color-bright",
                "color-dark"]
LIST_STYLES = ["default", "circle", "flower", "square", "star", "triangle", "bold", "double",
               "light", "rounded", "md, markdown"]
EJSON_VALUES = ["canonical", "relaxed"]
CLIENT_FIELDS = ["fixed_ip", "name", "hostname", "mac", "first_seen", "last_seen", "oui",
                 "is_wired", "is_guest", "note", "noted", "blocked", "use_fixedip", "network_id",
                 "assoc_time", "latest_assoc_time", "site"]
DEVICE_FIELDS = ["fixed_ip", "name", "hostname", "mac", "ip", "model", "type", "version", "state",
                 "uptime", "last_seen", "adopted", "serial", "site"]


@pytest.fixture(autouse=True)
def man_is_installed():
    require_tool("man")
    require_tool("groff")


def man(page):
    """`man --warnings -l` on the page, as a user would run it."""
    env = dict(os.environ, MANWIDTH="80", MANPAGER="cat", PAGER="cat")
    return subprocess.run(["man", "--warnings", "-l", str(MAN_DIR / f"{page}.1")], env=env,
                          capture_output=True, text=True, timeout=60)


def rendered(page):
    """The page as groff renders it for a terminal, 200 columns wide, bold
    shown by overstriking, without its header and footer lines: a list of
    lines, each a pair of its text and the columns that are bold."""
    result = subprocess.run(
        ["groff", "-man", "-Tutf8", "-ww", "-rcR=1", "-rLL=200n", "-P-c", str(MAN_DIR / f"{page}.1")],
        capture_output=True, text=True, timeout=60)
    assert result.returncode == 0 and result.stderr == "", (page, result.stderr)
    lines = result.stdout.rstrip("\n").split("\n")
    return [unstruck(line) for line in lines[1:-1]]


def unstruck(line):
    """A line's text without the overstrikes, and its bold columns (a
    character struck over itself)."""
    text, bold = [], set()
    i = 0
    while i < len(line):
        if i + 2 < len(line) and line[i + 1] == "\b":
            if line[i] == line[i + 2]:
                bold.add(len(text))
            text.append(line[i + 2])
            i += 3
        else:
            text.append(line[i])
            i += 1
    return "".join(text), bold


def texts(lines):
    return [text for text, _ in lines]


def is_heading(text):
    return re.fullmatch(r"[A-Z][A-Z ]*", text) is not None


def headings(lines):
    """Section headings (flush left) and subsection headings (three blanks
    in), in order."""
    found = []
    for text, _ in lines:
        if is_heading(text):
            found.append(text)
        elif re.fullmatch(r"   \S.*", text):
            found.append(text.strip())
    return found


def section(lines, heading):
    start = texts(lines).index(heading) + 1
    end = next((i for i in range(start, len(lines)) if is_heading(lines[i][0])), len(lines))
    return lines[start:end]


def terms(lines, indent):
    """The terms of the definitions among lines: bold text that starts
    `indent` columns in, to its last bold character."""
    found = []
    for text, bold in lines:
        if text[:indent].isspace() and indent in bold:
            found.append(text[indent:max(bold) + 1])
    return found


def option_values(lines, option):
    """The values listed under an option: the terms below its own line, up
    to the next option."""
    start = next(i for i, (text, _) in enumerate(lines) if text.strip().startswith(option))
    end = next(i for i in range(start + 1, len(lines))
               if 7 in lines[i][1] or is_heading(lines[i][0]))
    return terms(lines[start + 1:end], 14)


def test_the_build_writes_a_page_per_command():
    assert sorted(p.name[:-2] for p in MAN_DIR.glob("*.1")) == PAGES


@pytest.mark.parametrize("page", PAGES)
def test_page_renders_without_warnings(page):
    result = man(page)
    assert (result.returncode, result.stderr) == (0, "")
    assert result.stdout.strip()


def test_lanscry_has_the_sections_of_an_ssh_client():
    assert headings(rendered("lanscry")) == [
        "NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS",
        "AUTHENTICATION", "Host keys", "Keys", "Passwords", "~/.ssh/config",
        "Failures and limits", "Algorithms", "DIFFERENCES FROM OPENSSH",
        "ENVIRONMENT", "FILES", "The .env file", "EXIT STATUS", "EXAMPLES", "SEE ALSO"]


def test_lanscry_names_each_variable_file_and_exit_status():
    lines = rendered("lanscry")
    assert terms(section(lines, "ENVIRONMENT"), 7) == [
        "UDM_SSH_ADDRESS", "UDM_SSH_PASSWORD", "UDM_SSH_KEEP", "SSH_AUTH_SOCK", "HOME",
        "XDG_RUNTIME_DIR", "LANSCRY_EAST_ASIAN_WIDTH", "LC_ALL, LC_CTYPE, LANG", "TMPDIR", "BASH_COMP_DEBUG_FILE"]
    assert terms(section(lines, "FILES"), 7) == [
        ".env", "~/.ssh/config", "~/.ssh/known_hosts",
        "~/.ssh/id_ed25519, ~/.ssh/id_ecdsa, ~/.ssh/id_rsa",
        "$XDG_RUNTIME_DIR/lanscry/, ~/.lanscry/"]
    assert terms(section(lines, "EXIT STATUS"), 7) == ["0", "1", "255"]
    # The password's sources, in the order they are tried.
    assert terms(section(lines, "AUTHENTICATION"), 7) == [
        "--password", "UDM_SSH_PASSWORD", ".env", "the prompt"]
    # Joined as words: man justifies the lines with extra blanks.
    see_also = " ".join(" ".join(text.split()) for text, _ in section(lines, "SEE ALSO")
                        if text.strip())
    assert see_also == "lanscry-clients(1), lanscry-completion(1), lanscry-connect(1), " \
        "lanscry-devices(1), lanscry-disconnect(1), lanscry-dump(1), lanscry-generate-fig-spec(1), lanscry-list(1), lanscry-ping(1), " \
        "ssh(1), ssh_config(5), ssh-keygen(1)"


@pytest.mark.parametrize("page,option,values", [
    ("lanscry-clients", "--columns", CLIENT_FIELDS),
    ("lanscry-clients", "-r, --render", RENDER_VALUES),
    ("lanscry-clients", "-s, --style", TABLE_STYLES),
    ("lanscry-devices", "--columns", DEVICE_FIELDS),
    ("lanscry-devices", "-r, --render", RENDER_VALUES),
    ("lanscry-devices", "-s, --style", TABLE_STYLES),
    ("lanscry-dump", "-r, --render", RENDER_VALUES),
    ("lanscry-dump", "-s, --style", TABLE_STYLES),
    ("lanscry-dump", "--ejson", EJSON_VALUES),
    ("lanscry-list", "-s, --style", LIST_STYLES),
])
def test_command_page_lists_every_value_one_a_line(page, option, values):
    assert option_values(rendered(page), option) == values


@pytest.mark.parametrize("page", COMMAND_PAGES)
def test_command_page_has_a_description_and_examples(page):
    lines = rendered(page)
    found = headings(lines)
    assert found[:3] == ["NAME", "SYNOPSIS", "DESCRIPTION"]
    assert found[-2:] == ["EXAMPLES", "SEE ALSO"]
    examples = texts(section(lines, "EXAMPLES"))
    assert any(text.strip().startswith("lanscry ") for text in examples), examples


def test_dump_explains_its_queries_and_output():
    lines = rendered("lanscry-dump")
    assert headings(lines) == ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS",
                               "OPTIONS INHERITED FROM PARENT COMMANDS", "QUERIES", "OUTPUT",
                               "EXAMPLES", "SEE ALSO"]
    queries = " ".join(texts(section(lines, "QUERIES")))
    for flag in ["--filter", "--sort", "--limit", "--skip", "--fields", "Extended JSON"]:
        assert flag in queries
    output = " ".join(texts(section(lines, "OUTPUT")))
    for flag in ["--lines", "--ejson", "JSON Lines"]:
        assert flag in output


@pytest.mark.parametrize("page,times,states", [("lanscry-clients", "TIMES", []),
                                               ("lanscry-devices", "TIMES AND DURATIONS",
                                                ["STATES"])])
def test_listings_explain_columns_times_and_seen_within(page, times, states):
    lines = rendered(page)
    assert headings(lines) == ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS",
                               "OPTIONS INHERITED FROM PARENT COMMANDS", "COLUMNS", times,
                               *states, "SEEN WITHIN", "SITES", "EXAMPLES", "SEE ALSO"]
    seen = " ".join(texts(section(lines, "SEEN WITHIN")))
    for unit in ["s (seconds)", "m (minutes)", "h (hours)", "d (days)", "w (weeks)", "1h30m",
                 "this machine's clock"]:
        assert unit in seen
    assert "2026-12-17T21:04:05+01:00" in " ".join(texts(section(lines, times)))


def test_devices_page_lists_each_state_in_words():
    lines = section(rendered("lanscry-devices"), "STATES")
    assert terms(lines, 7) == [str(code) for code in range(9)]
    assert [" ".join(text.split()) for text, bold in lines if 7 in bold] == [
        "0 disconnected", "1 connected", "2 pending adoption", "3 firmware mismatch",
        "4 upgrading", "5 provisioning", "6 heartbeat missed", "7 adopting", "8 deleting"]
    text = " ".join(texts(lines))
    assert "state N" in text and "--raw" in text


@pytest.mark.parametrize("page", ["lanscry-clients", "lanscry-devices"])
def test_listings_explain_sites(page):
    sites = " ".join(" ".join(texts(section(rendered(page), "SITES"))).split())
    for words in ["--site NAME", "without regard to case", "site_id",
                  'Error: unknown site "office": the sites are Default (default), Shop (x1y2z3)',
                  "exit status is 1", "--columns +site", "TAB after --site"]:
        assert words in sites, words
