"""The command layer: help, usage, version, errors and exit statuses.

Every expected text here is written from the rules of help and usage, not
captured from the program.
"""

import os
import re

import pytest

from conftest import offline_env

GLOBAL_FLAGS = """\
Global Flags:
  -a, --address string    Address to the UDM SSH server (default "192.168.1.1")
      --debug             Show debug output
  -p, --password string   SSH password
"""

ROOT_COMMANDS = """\
Available Commands:
  clients           Display client devices
  completion        Generate the autocompletion script for the specified shell
  connect           Log in and keep the connection for later commands
  devices           Display UniFi devices
  disconnect        End the kept connection
  dump              Export collection to JSON or a table
  generate-fig-spec Generate a fig spec
  help              Help about any command
  list              List databases and their collections
  ping              Ping the database
"""

ROOT_USAGE_HEAD = "Usage:\n  lanscry [command]\n\n" + ROOT_COMMANDS

ROOT_HELP = (
    "Tool to query Ubiquiti UniFi Dream Machines\n\n" + ROOT_USAGE_HEAD + """
Flags:
  -a, --address string    Address to the UDM SSH server (default "192.168.1.1")
      --debug             Show debug output
  -h, --help              help for lanscry
  -p, --password string   SSH password
  -v, --version           version for lanscry

Use "lanscry [command] --help" for more information about a command.
""")

# What "lanscry help" shows: the root gets --help but not --version.
ROOT_HELP_VIA_HELP_COMMAND = (
    "Tool to query Ubiquiti UniFi Dream Machines\n\n" + ROOT_USAGE_HEAD + """
Flags:
  -a, --address string    Address to the UDM SSH server (default "192.168.1.1")
      --debug             Show debug output
  -h, --help              help for lanscry
  -p, --password string   SSH password

Use "lanscry [command] --help" for more information about a command.
""")

# The root's usage as printed after "Unknown help topic": no --help flag yet.
ROOT_USAGE_WITHOUT_HELP_FLAG = ROOT_USAGE_HEAD + """
Flags:
  -a, --address string    Address to the UDM SSH server (default "192.168.1.1")
      --debug             Show debug output
  -p, --password string   SSH password

Use "lanscry [command] --help" for more information about a command.
"""

# The longest left column, that of --seen-within, sets where every usage
# text of the table begins: after 31 characters, and so does each further
# line of the --columns text.
CLIENTS_USAGE = """\
Usage:
  lanscry clients [flags]

Flags:
      --columns strings        Columns to show, comma-separated: field names or dotted paths.
                               A list starting with + adds to fixed_ip,name,hostname,mac.
                               Common fields: first_seen, last_seen, oui, is_wired, is_guest,
                               note, noted, blocked, use_fixedip, network_id, assoc_time,
                               latest_assoc_time, site
  -d, --dynamic                Only show clients without fixed ip
  -f, --fixed                  Only show clients with fixed ip
  -h, --help                   help for clients
  -o, --output string          Write to file instead of stdout
      --raw                    Show times and durations as the stored numbers
  -r, --render string          Output rendering mode (default "table")
      --seen-within duration   Only clients last seen within this time (90s, 15m, 1h, 7d, 2w)
      --site string            Only clients of this site (its name as shown, or its short name)
  -s, --style string           Table style (default "default")

""" + GLOBAL_FLAGS

CLIENTS_HELP = "Display client devices\n\n" + CLIENTS_USAGE

DEVICES_USAGE = """\
Usage:
  lanscry devices [flags]

Flags:
      --columns strings        Columns to show, comma-separated: field names or dotted paths.
                               A list starting with + adds to fixed_ip,name,hostname,mac.
                               Common fields: ip, model, type, version, state, uptime,
                               last_seen, adopted, serial, site
  -h, --help                   help for devices
  -o, --output string          Write to file instead of stdout
      --raw                    Show times, durations and states as the stored numbers
  -r, --render string          Output rendering mode (default "table")
      --seen-within duration   Only devices last seen within this time (90s, 15m, 1h, 7d, 2w)
      --site string            Only devices of this site (its name as shown, or its short name)
  -s, --style string           Table style (default "default")

""" + GLOBAL_FLAGS

DUMP_USAGE = """\
Usage:
  lanscry dump [flags] <database> <collection> [fields]

Flags:
      --ejson string     Output lossless Extended JSON: canonical or relaxed
      --fields strings   Return only these fields, comma-separated (_id only when named)
      --filter json      Only documents that match this query (Extended JSON)
  -h, --help             help for dump
      --limit int        Return at most this many documents (0 for all)
      --lines            Output JSON Lines: one compact document per line
  -o, --output string    Write to file instead of stdout
  -r, --render string    Output rendering mode (default "table")
      --skip int         Skip this many documents first
      --sort json        Sort the documents by this (Extended JSON)
  -s, --style string     Table style (default "default")
  -t, --table            Output as table

""" + GLOBAL_FLAGS

LIST_USAGE = """\
Usage:
  lanscry list [flags]

Flags:
  -h, --help           help for list
  -s, --style string   List style (default "default")

""" + GLOBAL_FLAGS

COMPLETION_HELP = """\
Generate the autocompletion script for lanscry for the specified shell.
See each sub-command's help for details on how to use the generated script.

Usage:
  lanscry completion [command]

Available Commands:
  bash        Generate the autocompletion script for bash
  fish        Generate the autocompletion script for fish
  powershell  Generate the autocompletion script for powershell
  zsh         Generate the autocompletion script for zsh

Flags:
  -h, --help   help for completion

""" + GLOBAL_FLAGS + """
Use "lanscry completion [command] --help" for more information about a command.
"""

FIG_SPEC_HELP = """
Fig is a tool for your command line that adds autocomplete.
This command generates a TypeScript file with the skeleton
Fig autocomplete spec for lanscry.

Usage:
  lanscry generate-fig-spec [flags]

Aliases:
  generate-fig-spec, generateFigSpec, genFigSpec

Flags:
  -h, --help             help for generate-fig-spec
      --include-hidden   Include hidden commands in generated Fig autocomplete spec

""" + GLOBAL_FLAGS

RENDER_CHOICES = "must be 'csv', 'html', 'json', 'jsonl', 'md'/'markdown', 'table'"
TABLE_STYLE_CHOICES = ("must be 'bold', 'color'/'color-bright', 'color-dark', 'default', "
                       "'double', 'light', 'round'/'rounded'")
LIST_STYLE_CHOICES = ("must be 'bold', 'circle', 'default', 'double', 'flower', 'light', "
                      "'md'/'markdown', 'rounded', 'square', 'star', 'triangle'")


def runtime_error(message):
    """A failure while the command ran: the error line alone."""
    return "Error: %s\n" % message


def later_error(message, usage):
    """An error after resolution: the line, the usage and an empty line."""
    return "Error: " + message + "\n" + usage + "\n"


def resolution_error(message, path="lanscry"):
    return "Error: " + message + "\nRun '" + path + " --help' for usage.\n"


@pytest.mark.parametrize("args", [[], ["--help"], ["-h"], ["--debug"], ["-h", "clients"]])
def test_root_help(lanscry, args):
    outcome = lanscry(*args)
    assert (outcome.status, outcome.out, outcome.err) == (0, ROOT_HELP, "")


def test_help_command_shows_root_help_without_version_flag(lanscry):
    outcome = lanscry("help")
    assert (outcome.status, outcome.out, outcome.err) == (0, ROOT_HELP_VIA_HELP_COMMAND, "")


@pytest.mark.parametrize("args", [["clients", "--help"], ["clients", "-h"], ["help", "clients"],
                                  ["clients", "--render", "csv", "-s", "bold", "--help"],
                                  ["clients", "--seen-within", "1h", "--columns", "oui", "--raw",
                                   "--site", "shop", "--help"]])
def test_clients_help(lanscry, args):
    outcome = lanscry(*args)
    assert (outcome.status, outcome.out, outcome.err) == (0, CLIENTS_HELP, "")


@pytest.mark.parametrize("args", [["devices", "--help"], ["help", "devices"],
                                  ["devices", "--columns", "+model", "-h"]])
def test_devices_help(lanscry, args):
    outcome = lanscry(*args)
    expected = "Display UniFi devices\n\n" + DEVICES_USAGE
    assert (outcome.status, outcome.out, outcome.err) == (0, expected, "")


def test_dump_help_has_one_flags_marker(lanscry):
    outcome = lanscry("dump", "--help")
    expected = "Export collection to JSON or a table\n\n" + DUMP_USAGE
    assert (outcome.status, outcome.out, outcome.err) == (0, expected, "")


@pytest.mark.parametrize("args", [["completion"], ["completion", "--help"], ["completion", "x"]])
def test_completion_help(lanscry, args):
    outcome = lanscry(*args)
    assert (outcome.status, outcome.out, outcome.err) == (0, COMPLETION_HELP, "")


@pytest.mark.parametrize("name", ["generate-fig-spec", "genFigSpec"])
def test_fig_spec_help_lists_aliases(lanscry, name):
    outcome = lanscry(name, "--help")
    assert (outcome.status, outcome.out, outcome.err) == (0, FIG_SPEC_HELP, "")


def test_completion_bash_help_has_no_flags_marker(lanscry):
    outcome = lanscry("completion", "bash", "--help")
    assert outcome.status == 0
    assert "Usage:\n  lanscry completion bash\n\nFlags:\n" in outcome.out
    assert outcome.out.startswith(
        "Generate the autocompletion script for the bash shell.\n\n"
        "This script depends on the 'bash-completion' package.\n")
    assert "\tsource <(lanscry completion bash)\n" in outcome.out
    zsh = lanscry("completion", "zsh", "--help")
    assert "Usage:\n  lanscry completion zsh [flags]\n" in zsh.out


@pytest.mark.parametrize("args", [["--version"], ["-v"], ["-v", "clients"], ["--debug", "-v"]])
def test_version(lanscry, args):
    outcome = lanscry(*args)
    assert outcome.status == 0 and outcome.err == ""
    assert re.fullmatch(r"lanscry version 1\.2\.0-0-g([0-9a-f]{7,}|unknown)\n", outcome.out)


@pytest.mark.parametrize("word,suggestions", [
    ("pnig", ["ping"]),
    ("Ping", ["ping"]),
    ("c", ["clients", "completion", "connect"]),
    ("dum", ["dump"]),
    ("xyz", []),
    ("docs2", []),      # hidden commands are never suggested
    ("hel", []),        # nor is help
])
def test_unknown_command_suggestions(lanscry, word, suggestions):
    outcome = lanscry(word)
    block = ""
    if suggestions:
        block = "\n\nDid you mean this?\n" + "".join("\t" + s + "\n" for s in suggestions)
    expected = resolution_error('unknown command "' + word + '" for "lanscry"' + block)
    assert (outcome.status, outcome.out, outcome.err) == (1, "", expected)


@pytest.mark.parametrize("args,message", [
    (["clients", "--render=nope"],
     'invalid argument "nope" for "-r, --render" flag: ' + RENDER_CHOICES),
    (["clients", "-s", "Nope "],
     'invalid argument "Nope " for "-s, --style" flag: ' + TABLE_STYLE_CHOICES),
    (["clients", "--style="],
     'invalid argument "" for "-s, --style" flag: ' + TABLE_STYLE_CHOICES),
    (["clients", "-x"], "unknown shorthand flag: 'x' in -x"),
    (["clients", "--nope=1"], "unknown flag: --nope"),
    (["clients", "-o"], "flag needs an argument: 'o' in -o"),
    (["clients", "--output"], "flag needs an argument: --output"),
    (["clients", "--version"], "unknown flag: --version"),
    (["clients", "---x"], "bad flag syntax: ---x"),
    (["clients", "--=x"], "bad flag syntax: --=x"),
    (["clients", "--fixed=maybe"],
     'invalid argument "maybe" for "-f, --fixed" flag: ParseBool: parsing "maybe": invalid syntax'),
    (["clients", "--seen-within", "7x"],
     'invalid argument "7x" for "--seen-within" flag: unknown unit "x" (s, m, h, d or w)'),
    (["clients", "--seen-within=-1h"],
     'invalid argument "-1h" for "--seen-within" flag: negative duration'),
    (["clients", "--seen-within"], "flag needs an argument: --seen-within"),
    (["clients", "--columns", "name,,mac"],
     'invalid argument "name,,mac" for "--columns" flag: empty field name at character 6'),
    (["clients", "--raw=maybe"],
     'invalid argument "maybe" for "--raw" flag: ParseBool: parsing "maybe": invalid syntax'),
])
def test_flag_errors_print_usage(lanscry, args, message):
    outcome = lanscry(*args)
    assert (outcome.status, outcome.out, outcome.err) == (1, "", later_error(message, CLIENTS_USAGE))


@pytest.mark.parametrize("args,message", [
    (["devices", "--seen-within", ""],
     'invalid argument "" for "--seen-within" flag: '
     'empty duration: give a number and a unit, such as 15m or 1h'),
    (["devices", "--seen-within", "1h", "--columns", "$x"],
     'invalid argument "$x" for "--columns" flag: "$x": a field name cannot start with $'),
])
def test_devices_flag_errors_print_usage(lanscry, args, message):
    outcome = lanscry(*args)
    assert (outcome.status, outcome.out, outcome.err) == (1, "", later_error(message, DEVICES_USAGE))


def test_list_rejects_table_style_name(lanscry):
    outcome = lanscry("list", "--style", "round")
    message = 'invalid argument "round" for "-s, --style" flag: ' + LIST_STYLE_CHOICES
    assert (outcome.status, outcome.out, outcome.err) == (1, "", later_error(message, LIST_USAGE))


def test_local_flag_before_command_name_is_unknown(lanscry):
    outcome = lanscry("-f", "clients")
    usage = ROOT_HELP[ROOT_HELP.index("Usage:"):]
    assert (outcome.status, outcome.out, outcome.err) == (
        1, "", later_error("unknown shorthand flag: 'f' in -f", usage))


@pytest.mark.parametrize("args,message", [
    (["dump"], "must specify database and collection"),
    (["dump", "ace"], "must specify database and collection"),
    (["dump", "--table", "ace"], "must specify database and collection"),
    (["dump", "--table", "ace", "user"], "at least 1 field is required for table output"),
])
def test_dump_argument_errors(lanscry, args, message):
    outcome = lanscry(*args)
    assert (outcome.status, outcome.out, outcome.err) == (1, "", later_error(message, DUMP_USAGE))


def test_unknown_help_topic(lanscry):
    outcome = lanscry("help", "nope")
    expected = "Unknown help topic [`nope`]\n" + ROOT_USAGE_WITHOUT_HELP_FLAG
    assert (outcome.status, outcome.out, outcome.err) == (1, "", expected)


def test_unknown_help_topic_quotes_words_with_backquotes(lanscry):
    outcome = lanscry("help", "a`b", "c")
    assert outcome.err.startswith('Unknown help topic ["a`b" `c`]\n')


def test_unknown_help_topic_quotes_words_with_a_tab(lanscry):
    # A tab is a control character: double quotes with a backslash escape.
    outcome = lanscry("help", "a\tb")
    expected = 'Unknown help topic ["a\\tb"]\n' + ROOT_USAGE_WITHOUT_HELP_FLAG
    assert (outcome.status, outcome.out, outcome.err) == (1, "", expected)


def test_completion_shell_rejects_words_before_running(lanscry):
    usage = """\
Usage:
  lanscry completion bash

Flags:
  -h, --help              help for bash
      --no-descriptions   disable completion descriptions

""" + GLOBAL_FLAGS
    outcome = lanscry("completion", "bash", "extra")
    expected = later_error('unknown command "extra" for "lanscry completion bash"', usage)
    assert (outcome.status, outcome.out, outcome.err) == (1, "", expected)


@pytest.mark.parametrize("name", ["__complete", "__completeNoDesc"])
def test_complete_request_needs_an_argument(lanscry, name):
    usage = """\
Usage:
  lanscry __complete [command-line] [flags]

Aliases:
  __complete, __completeNoDesc

Flags:
  -h, --help   help for __complete

""" + GLOBAL_FLAGS
    outcome = lanscry(name)
    expected = later_error("requires at least 1 arg(s), only received 0", usage)
    assert (outcome.status, outcome.out, outcome.err) == (1, "", expected)


def test_hidden_docs_runs_but_is_not_listed(lanscry):
    assert "docs" not in lanscry("--help").out
    outcome = lanscry("docs", "--help")
    assert outcome.status == 0
    assert outcome.out.startswith("Generate markdown documentation\n\nUsage:\n  lanscry docs [flags]\n")
    assert '  -o, --output string   Output path (default "./docs")\n' in outcome.out


def test_loads_no_database_driver_or_its_chain():
    """The database client is the program's own, on libbson: starting the
    program loads no driver, and none of what a driver brings."""
    import subprocess
    from conftest import BINARY
    loaded = subprocess.run(["ldd", BINARY], capture_output=True, text=True, check=True).stdout
    assert "libbson-1.0" in loaded, loaded
    for name in ("libmongoc", "libsasl2", "libicu", "libmongocrypt", "libsnappy", "libzstd"):
        assert name not in loaded, loaded


def test_starts_without_the_ssh_libraries():
    """libssh, libcrypto and Kerberos are loaded by the first login, not at
    every start: a command a kept connection serves never needs them."""
    import subprocess
    from conftest import BINARY
    loaded = subprocess.run(["ldd", BINARY], capture_output=True, text=True, check=True).stdout
    for name in ("libssh", "libcrypto", "libgssapi_krb5", "libkrb5"):
        assert name not in loaded, loaded


def test_a_login_without_libssh_says_so(lanscry, workdir):
    """libssh that cannot be loaded fails the login with the loader's words,
    before anything reaches the network, and the program stays whole."""
    libraries = os.path.join(workdir, "lib")
    os.mkdir(libraries)
    with open(os.path.join(libraries, "libssh.so.4"), "w") as f:
        f.write("not a library\n")
    env = offline_env(workdir)
    env.update(LD_LIBRARY_PATH=libraries, UDM_SSH_PASSWORD="secret")
    outcome = lanscry("ping", env=env)
    assert (outcome.status, outcome.out) == (255, ""), outcome
    assert outcome.err.startswith("Error: ssh: cannot load libssh.so.4: %s/libssh.so.4: " % libraries), outcome
    assert outcome.err.endswith("\n") and outcome.err.count("\n") == 1, outcome
