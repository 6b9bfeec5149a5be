"""Completion requests, the Fig spec and the reference pages, byte for byte."""

import os

import pytest

ROOT_CANDIDATES = [
    ("clients", "Display client devices"),
    ("completion", "Generate the autocompletion script for the specified shell"),
    ("connect", "Log in and keep the connection for later commands"),
    ("devices", "Display UniFi devices"),
    ("disconnect", "End the kept connection"),
    ("dump", "Export collection to JSON or a table"),
    ("generate-fig-spec", "Generate a fig spec"),
    ("help", "Help about any command"),
    ("list", "List databases and their collections"),
    ("ping", "Ping the database"),
]


def lines(pairs):
    return "".join(f"{value}\t{description}\n" for value, description in pairs)


def ended(directive_text):
    return "Completion ended with directive: " + directive_text + "\n"


def test_root_candidates(lanscry):
    outcome = lanscry("__complete", "")
    assert outcome.out == lines(ROOT_CANDIDATES) + ":4\n"
    assert outcome.err == ended("ShellCompDirectiveNoFileComp")
    assert outcome.status == 0


def test_candidates_without_descriptions(lanscry):
    outcome = lanscry("__completeNoDesc", "d")
    assert (outcome.out, outcome.err) == ("devices\ndisconnect\ndump\n:4\n",
                                          ended("ShellCompDirectiveNoFileComp"))


def test_long_flag_prefix(lanscry):
    outcome = lanscry("__complete", "clients", "--o")
    assert outcome.out == "--output\tWrite to file instead of stdout\n:4\n"


def test_query_flags_complete(lanscry):
    outcome = lanscry("__complete", "dump", "ace", "user", "--fi")
    assert outcome.out == lines([
        ("--fields", "Return only these fields, comma-separated (_id only when named)"),
        ("--filter", "Only documents that match this query (Extended JSON)"),
    ]) + ":4\n"
    # The query itself is the user's to write: nothing is offered for it.
    assert lanscry("__complete", "dump", "ace", "user", "--filter", "").out == ":0\n"


def test_all_flags_inherited_first_and_given_ones_left_out(lanscry):
    outcome = lanscry("__complete", "clients", "-f", "--output", "x", "-")
    assert outcome.out == lines([
        ("--address", "Address to the UDM SSH server"),
        ("-a", "Address to the UDM SSH server"),
        ("--debug", "Show debug output"),
        ("--password", "SSH password"),
        ("-p", "SSH password"),
        # A help text of several lines is offered by its first.
        ("--columns", "Columns to show, comma-separated: field names or dotted paths."),
        ("--dynamic", "Only show clients without fixed ip"),
        ("-d", "Only show clients without fixed ip"),
        ("--help", "help for clients"),
        ("-h", "help for clients"),
        ("--raw", "Show times and durations as the stored numbers"),
        ("--render", "Output rendering mode"),
        ("-r", "Output rendering mode"),
        ("--seen-within", "Only clients last seen within this time (90s, 15m, 1h, 7d, 2w)"),
        ("--site", "Only clients of this site (its name as shown, or its short name)"),
        ("--style", "Table style"),
        ("-s", "Table style"),
    ]) + ":4\n"


def test_no_candidates_after_a_command_without_children(lanscry):
    outcome = lanscry("__complete", "clients", "")
    assert (outcome.out, outcome.err) == (":0\n", ended("ShellCompDirectiveDefault"))


def test_flag_value_offers_files(lanscry):
    outcome = lanscry("__complete", "dump", "-o", "")
    assert outcome.out == ":0\n"


# Sites come from the device, through a kept connection only (test_keep.py):
# with none, nothing is offered, and a site is never a file.
@pytest.mark.parametrize("words", [["clients", "--site", ""], ["devices", "-r", "csv", "--site=S"]])
def test_site_offers_nothing_without_a_kept_connection(lanscry, words):
    outcome = lanscry("__complete", *words)
    assert (outcome.status, outcome.out, outcome.err) == (
        0, ":4\n", ended("ShellCompDirectiveNoFileComp"))


SITE_MEANING = "the name of its site as the controller shows it (looked up from site_id)"

CLIENT_FIELDS = [
    ("fixed_ip", "the IP address reserved for it, in use while use_fixedip is true"),
    ("name", "the name it was given in the controller"),
    ("hostname", "the host name it gave itself (DHCP)"),
    ("mac", "its MAC address"),
    ("first_seen", "when the controller first saw it"),
    ("last_seen", "when it was last seen"),
    ("oui", "its vendor, named from the first half of its MAC address"),
    ("is_wired", "true for a wired client, false for a wireless one"),
    ("is_guest", "true for a client of a guest network"),
    ("note", "the note written about it in the controller"),
    ("noted", "true when it was given a name or a note"),
    ("blocked", "true when it is blocked"),
    ("use_fixedip", "true when its fixed_ip is in use (what --fixed selects)"),
    ("network_id", "the _id of its network in the collection networkconf"),
    ("assoc_time", "when its current wireless association began"),
    ("latest_assoc_time", "when it last associated with an access point"),
    ("site", SITE_MEANING),
]


# --columns offers the fields the collection commonly has, for the name
# after the last comma, each after what was typed before it; no space
# follows (another name may), and no file names.
@pytest.mark.parametrize("words,offered", [
    (["clients", "--columns", ""], CLIENT_FIELDS),
    (["clients", "--columns", "n"],
     [f for f in CLIENT_FIELDS if f[0] in ("name", "note", "noted", "network_id")]),
    (["clients", "--columns", "+last_seen,o"],
     [("+last_seen,oui", "its vendor, named from the first half of its MAC address")]),
    # Names already in the list are not offered again.
    (["clients", "--columns", "name,note,no"],
     [("name,note,noted", "true when it was given a name or a note")]),
    (["clients", "--columns", "+oui,oui"], []),
    (["clients", "--columns=name,"],
     [("name," + n, d) for n, d in CLIENT_FIELDS if n != "name"]),
    (["devices", "-r", "csv", "--columns", "+u"],
     [("+uptime", "how long it has been running")]),
    (["devices", "--columns", "s"], [("state", "its state, such as connected or pending adoption"),
                                     ("serial", "its serial number"),
                                     ("site", SITE_MEANING)]),
])
def test_columns_complete_field_names(lanscry, words, offered):
    outcome = lanscry("__complete", *words)
    assert (outcome.out, outcome.err) == (
        lines(offered) + ":6\n", ended("ShellCompDirectiveNoSpace, ShellCompDirectiveNoFileComp"))
    plain = lanscry("__completeNoDesc", *words)
    assert plain.out == "".join(value + "\n" for value, _ in offered) + ":6\n"


def test_seen_within_offers_durations(lanscry):
    outcome = lanscry("__complete", "clients", "--seen-within", "")
    assert (outcome.out, outcome.err) == (lines([
        ("15m", "the last 15 minutes"),
        ("1h", "the last hour"),
        ("1d", "the last day"),
        ("7d", "the last week"),
    ]) + ":4\n", ended("ShellCompDirectiveNoFileComp"))
    assert lanscry("__complete", "devices", "--seen-within=1").out == lines([
        ("15m", "the last 15 minutes"),
        ("1h", "the last hour"),
        ("1d", "the last day"),
    ]) + ":4\n"
    assert lanscry("__complete", "devices", "--seen-within", "3").out == ":4\n"


def test_unknown_command_reports_to_stderr_and_debug_file(lanscry, workdir):
    debug_file = os.path.join(workdir, "debug.log")
    env = dict(os.environ, HOME=workdir, UDM_SSH_ADDRESS="127.0.0.1:1",
               BASH_COMP_DEBUG_FILE=debug_file)
    outcome = lanscry("__complete", "nope", "", env=env)
    error = "[Debug] [Error] Unable to find a command for arguments: [nope]\n"
    assert outcome.out == ":0\n"
    assert outcome.err == error + ended("ShellCompDirectiveDefault")
    with open(debug_file) as f:
        assert f.read() == error
    assert oct(os.stat(debug_file).st_mode & 0o777) == oct(0o644 & ~current_umask())


def current_umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


def test_unknown_flag_before_value(lanscry):
    outcome = lanscry("__complete", "clients", "--nope=")
    assert outcome.out == ":0\n"
    assert outcome.err.startswith(
        "[Debug] [Error] Subcommand 'clients' does not support flag 'nope'\n")


def test_help_command_offers_topics(lanscry):
    outcome = lanscry("__complete", "help", "")
    assert outcome.out == lines(ROOT_CANDIDATES) + ":4\n"
    assert lanscry("__complete", "help", "completion", "").out == lines([
        ("bash", "Generate the autocompletion script for bash"),
        ("fish", "Generate the autocompletion script for fish"),
        ("powershell", "Generate the autocompletion script for powershell"),
        ("zsh", "Generate the autocompletion script for zsh"),
    ]) + ":4\n"


def test_completion_shells_offer_nothing(lanscry):
    assert lanscry("__complete", "completion", "bash", "").out == ":4\n"


# --- the values of the enumerated flags, with the manual's meanings ------------

# Each value as (names, meaning).
RENDER_VALUES = [
    (["table"], "a table drawn in the look that --style selects"),
    (["csv"], "comma-separated values, the column names on the first line"),
    (["html"], "an HTML table element, numeric columns aligned right"),
    (["md", "markdown"], "a Markdown pipe table"),
    (["json"], "one JSON array of row objects: the column names as keys, in column order, each "
               "holding the field's JSON value (not its table text), null where the document has "
               "none"),
    (["jsonl"], "JSON Lines: the same row objects, one compact object a line"),
]
TABLE_STYLE_VALUES = [
    (["default"], "a frame of ASCII characters: + corners, - and | rules"),
    (["bold"], "a frame of heavy box-drawing lines"),
    (["double"], "a frame of double box-drawing lines"),
    (["light"], "a frame of light box-drawing lines"),
    (["round", "rounded"], "a frame of light lines with rounded corners"),
    (["color", "color-bright"], "no frame; the header and alternate rows on light backgrounds "
                                "(colours only when standard output is a terminal)"),
    (["color-dark"], "no frame; light text on dark backgrounds (colours only when standard "
                     "output is a terminal)"),
]
LIST_STYLE_VALUES = [
    (["default"], "* before each item, two more blanks a level"),
    (["circle"], "a filled circle before each item"),
    (["flower"], "a flower-shaped asterisk before each item"),
    (["square"], "a filled square before each item"),
    (["star"], "a filled star before each item"),
    (["triangle"], "a right-pointing triangle before each item"),
    (["bold"], "a tree of heavy box-drawing lines"),
    (["double"], "a tree of double box-drawing lines"),
    (["light"], "a tree of light box-drawing lines"),
    (["rounded"], "a tree of light lines, its first corner rounded"),
    (["md", "markdown"], "a Markdown list: * items, indented two blanks a level"),
]
EJSON_VALUES = [
    (["canonical"], 'every number and date in its type\'s wrapper ({"$numberInt": "1"}): read '
                    "back, it gives the stored BSON byte for byte"),
    (["relaxed"], "whole numbers and finite doubles as plain JSON numbers, dates from 1970 to 9999 "
                  "as ISO-8601 text; everything else as in canonical"),
]


def value_lines(values, typed=""):
    """The candidates for a flag's value: each name that starts with typed,
    with its value's meaning."""
    return lines((name, meaning) for names, meaning in values for name in names
                 if name.startswith(typed))


@pytest.mark.parametrize("words,values,typed", [
    (["clients", "--render", ""], RENDER_VALUES, ""),
    (["clients", "-r", "cs"], RENDER_VALUES, "cs"),
    (["devices", "--render="], RENDER_VALUES, ""),
    (["dump", "ace", "user", "-t", "--render=js"], RENDER_VALUES, "js"),
    # After a group of shorthands whose last letter takes the value.
    (["clients", "-fr", ""], RENDER_VALUES, ""),
    (["clients", "-dfs", "r"], TABLE_STYLE_VALUES, "r"),
    (["clients", "-fr=m"], RENDER_VALUES, "m"),
    # --style: the table looks for the table commands, the list styles for list.
    (["clients", "--style", ""], TABLE_STYLE_VALUES, ""),
    (["devices", "-s", "color"], TABLE_STYLE_VALUES, "color"),
    (["dump", "-s="], TABLE_STYLE_VALUES, ""),
    (["list", "--style", ""], LIST_STYLE_VALUES, ""),
    (["list", "-s", "r"], LIST_STYLE_VALUES, "r"),
    (["dump", "ace", "user", "--ejson", ""], EJSON_VALUES, ""),
    (["dump", "--ejson=c"], EJSON_VALUES, "c"),
])
def test_enumerated_flag_values(lanscry, words, values, typed):
    outcome = lanscry("__complete", *words)
    assert (outcome.status, outcome.out, outcome.err) == (
        0, value_lines(values, typed) + ":4\n", ended("ShellCompDirectiveNoFileComp"))


def test_flag_values_without_descriptions(lanscry):
    outcome = lanscry("__completeNoDesc", "clients", "-s", "co")
    assert (outcome.out, outcome.err) == ("color\ncolor-bright\ncolor-dark\n:4\n",
                                          ended("ShellCompDirectiveNoFileComp"))


def test_no_value_matches_and_no_file_names(lanscry):
    outcome = lanscry("__complete", "clients", "--render", "pdf")
    assert (outcome.out, outcome.err) == (":4\n", ended("ShellCompDirectiveNoFileComp"))


def test_a_letter_that_takes_the_rest_of_its_group_leaves_the_word_alone(lanscry):
    # -r takes "csv" as its value: the word after the group is an argument.
    outcome = lanscry("__complete", "clients", "-rcsv", "")
    assert (outcome.out, outcome.err) == (":0\n", ended("ShellCompDirectiveDefault"))


# --- Fig spec, assembled from its rules -----------------------------------


def fig_list(elements):
    return "[" + "".join(e + "," for e in elements) + "]"


def fig_names(names):
    return fig_list('"' + n + '"' for n in names)


def fig_clean(text):
    return text.replace('"', '\\"').replace("'", "\\'")


def fig_suggestions(values):
    return fig_list("{name: " + fig_names(names) + ',description: "' + fig_clean(meaning) + '",}'
                    for names, meaning in values)


def fig_option(names, description, persistent=False, arg=None, values=None):
    text = "{name: " + fig_names(names) + ',description: "' + description + '",'
    if persistent:
        text += "isPersistent: true,"
    if arg is not None:
        name, default = arg
        inner = '{name: "' + name + '",'
        if default:
            inner += 'default: "' + default + '",'
        if values:
            inner += "suggestions: " + fig_suggestions(values) + ","
        text += "args: " + fig_list([inner + "}"]) + ","
    return text + "}"


def fig_command(name, description, options=(), subcommands=(), hidden=False):
    text = "{name: " + fig_names([name]) + ',description: "' + description + '",'
    if hidden:
        text += "hidden: true,"
    if subcommands:
        text += "subcommands: " + fig_list(subcommands) + ","
    if options:
        text += "options: " + fig_list(options) + ","
    return text + "}"


TABLE_OPTIONS = [
    fig_option(["--output", "-o"], "Write to file instead of stdout", arg=("output", "")),
    fig_option(["--render", "-r"], "Output rendering mode", arg=("render", "table"),
               values=RENDER_VALUES),
    fig_option(["--style", "-s"], "Table style", arg=("style", "default"),
               values=TABLE_STYLE_VALUES),
]


def listing_options(records, fields, raw, more=()):
    """The options of clients or devices, in name order: --columns (its
    help's lines joined by blanks), the command's own, and the table's."""
    columns = ("Columns to show, comma-separated: field names or dotted paths. "
               "A list starting with + adds to fixed_ip,name,hostname,mac. "
               "Common fields: " + fields)
    return [fig_option(["--columns"], columns, arg=("columns", ""))] + list(more) + [
        TABLE_OPTIONS[0],
        fig_option(["--raw"], "Show " + raw + " as the stored numbers"),
        TABLE_OPTIONS[1],
        fig_option(["--seen-within"],
                   "Only " + records + " last seen within this time (90s, 15m, 1h, 7d, 2w)",
                   arg=("seen-within", "")),
        fig_option(["--site"],
                   "Only " + records + " of this site (its name as shown, or its short name)",
                   arg=("site", "")),
        TABLE_OPTIONS[2],
    ]


def fig_commands(with_options, include_hidden):
    def opts(options):
        return options if with_options else ()

    shells = [fig_command(shell, "Generate the autocompletion script for " + shell,
                          opts([fig_option(["--no-descriptions"],
                                           "disable completion descriptions")]))
              for shell in ["bash", "fish", "powershell", "zsh"]]
    commands = [
        fig_command("clients", "Display client devices", opts(listing_options(
            "clients",
            "first_seen, last_seen, oui, is_wired, is_guest, note, noted, blocked, "
            "use_fixedip, network_id, assoc_time, latest_assoc_time, site",
            "times and durations", [
                fig_option(["--dynamic", "-d"], "Only show clients without fixed ip"),
                fig_option(["--fixed", "-f"], "Only show clients with fixed ip"),
            ]))),
        fig_command("completion", "Generate the autocompletion script for the specified shell",
                    subcommands=shells),
        fig_command("connect", "Log in and keep the connection for later commands", opts([
            fig_option(["--for"], "How long to keep it after its last use (0: until disconnect)",
                       arg=("for", "10m"))])),
        fig_command("devices", "Display UniFi devices", opts(listing_options(
            "devices", "ip, model, type, version, state, uptime, last_seen, adopted, serial, site",
            "times, durations and states"))),
        fig_command("disconnect", "End the kept connection", opts([
            fig_option(["--all"], "End every kept connection")])),
    ]
    if include_hidden:
        commands.append(fig_command("docs", "Generate markdown documentation", opts([
            fig_option(["--output", "-o"], "Output path", arg=("output", "./docs"))]),
            hidden=True))
    commands += [
        fig_command("dump", "Export collection to JSON or a table", opts([
            fig_option(["--ejson"], "Output lossless Extended JSON: canonical or relaxed",
                       arg=("ejson", ""), values=EJSON_VALUES),
            fig_option(["--fields"], "Return only these fields, comma-separated (_id only when named)",
                       arg=("fields", "")),
            fig_option(["--filter"], "Only documents that match this query (Extended JSON)",
                       arg=("filter", "")),
            fig_option(["--limit"], "Return at most this many documents (0 for all)",
                       arg=("limit", "0")),
            fig_option(["--lines"], "Output JSON Lines: one compact document per line"),
            TABLE_OPTIONS[0], TABLE_OPTIONS[1],
            fig_option(["--skip"], "Skip this many documents first", arg=("skip", "0")),
            fig_option(["--sort"], "Sort the documents by this (Extended JSON)", arg=("sort", "")),
            TABLE_OPTIONS[2],
            fig_option(["--table", "-t"], "Output as table")])),
        fig_command("list", "List databases and their collections", opts([
            fig_option(["--style", "-s"], "List style", arg=("style", "default"),
                       values=LIST_STYLE_VALUES)])),
        fig_command("ping", "Ping the database"),
    ]
    return commands


def fig_spec(include_hidden):
    subcommands = fig_commands(True, include_hidden) + [
        fig_command("help", "Help about any command",
                    subcommands=fig_commands(False, include_hidden))]
    options = [
        fig_option(["--address", "-a"], "Address to the UDM SSH server", True,
                   ("address", "192.168.1.1")),
        fig_option(["--debug"], "Show debug output", True),
        fig_option(["--password", "-p"], "SSH password", True, ("password", "")),
        fig_option(["--help", "-h"], "Display help", True),
    ]
    return ("const completionSpec: Fig.Spec = {"
            'name: "lanscry",description: "Tool to query Ubiquiti UniFi Dream Machines",'
            "subcommands: " + fig_list(subcommands) + ","
            "options: " + fig_list(options) + ","
            "}; export default completionSpec;\n")


@pytest.mark.parametrize("args,include_hidden", [
    (["generate-fig-spec"], False),
    (["genFigSpec", "--include-hidden"], True),
])
def test_fig_spec(lanscry, args, include_hidden):
    outcome = lanscry(*args)
    assert (outcome.status, outcome.out, outcome.err) == (0, fig_spec(include_hidden), "")


# --- Reference pages -------------------------------------------------------

INHERITED = """\
### Options inherited from parent commands

```
  -a, --address string    Address to the UDM SSH server (default "192.168.1.1")
      --debug             Show debug output
  -p, --password string   SSH password
```

"""

# The Markdown form of the manual's texts: paragraphs as written, commands
# and messages fenced, definitions one item a line, values under the options.
ROOT_DESCRIPTION = r"""### Description

lanscry answers questions about a UniFi Dream Machine (UDM) from your
workstation. The device keeps its state in a MongoDB database that
listens only on the device's own loopback interface, 127.0.0.1 port
27117: the controller's database ace (the client devices in its
collection user, the UniFi devices in device, and more), statistics in
ace_stat, and others that lanscry list shows.

Each command that asks the device something (clients, devices, dump,
list, ping) logs in to the device over SSH once, forwards a port on this
machine's loopback interface, chosen by the system, through that SSH
connection to 127.0.0.1:27117 on the device, and points its database
client at that port. The connection ends with the command. Nothing is
installed or stored on the device, and nothing is kept on this machine
but the host keys you accept (see AUTHENTICATION). Commands that ask the
device nothing (help, completion, --version) make no connection at all.

The device's address comes from --address, else from the environment
variable UDM_SSH_ADDRESS, else it is 192.168.1.1. It has the form
[user@]host[:port], user root and port 22 unless given; an IPv6 literal
goes in brackets: [fd00::1], admin@[fe80::1%eth0]:22. A .env file in the
working directory is read into the environment first (see FILES).

Results go to standard output, or with --output to a file. Nothing is
written until the whole result is in: a failure midway leaves standard
output empty and an output file as it was, and an output file is
replaced whole, never cut off. Tables come in seven looks and as CSV,
HTML, Markdown, JSON and JSON Lines (see lanscry-clients(1)); lists of
databases in eleven looks (lanscry-list(1)); dump exports whole
collections or the answers to a query run on the device
(lanscry-dump(1)).

When standard output is a terminal, text from the device cannot control
it: control characters and escape sequences other than colours, in
table cells, list names and the database's messages, are shown visibly
(\x1b, \u202e) rather than passed on. Pipes and files get the bytes
as they are. Table colours are written only when standard output is a
terminal.

"""

ROOT_EXAMPLES = r"""### Examples

A first login: check that the database answers through the tunnel,
after comparing the host key's fingerprint with the device's.

```
lanscry -a root@192.168.1.1 ping
```

The clients with a fixed IP address, as CSV:

```
lanscry clients --fixed --render csv
```

A whole collection, as indented JSON, into a file:

```
lanscry dump ace device -o devices.json
```

A table of the fields you choose:

```
lanscry dump ace user name mac ip --table
```

A query run on the device: the 20 clients seen most recently since
16 December 2025, three fields of each:

```
lanscry dump ace user --filter '{"last_seen": {"$gt": 1765843200}}' \
    --sort '{"last_seen": -1}' --limit 20 --fields name,mac,last_seen
```

JSON Lines for scripts: one object a line.

```
lanscry clients --render jsonl | jq -r .mac
lanscry dump ace user --lines > users.jsonl
```

TAB completion, where the package has not installed it: bash (with the
bash-completion package), zsh (with compinit in ~/.zshrc) and fish.

```
lanscry completion bash > /etc/bash_completion.d/lanscry
lanscry completion zsh > "${fpath[1]}/_lanscry"
lanscry completion fish > ~/.config/fish/completions/lanscry.fish
```

"""

ROOT_AUTHENTICATION = """\
### Authentication

lanscry logs in the way ssh(1) does, before it asks the database
anything. The device's host key is checked first, before any password
or key is sent. Then, of the methods the server accepts, it tries
public keys and then the password. When it cannot log in it says why,
in one "Error:" line on standard error, and exits with status 255;
nothing is written to standard output and no output file is touched.
With --debug the tunnel's log lines come first.

#### Host keys

The device's key must be recorded in ~/.ssh/known_hosts, under the
host for port 22 and as [host]:port for any other port. Hashed host
names, @revoked lines and CR LF line ends are read as OpenSSH reads
them.

When standard input and standard error are terminals, an unknown key
is shown with its SHA256 fingerprint and the question "Are you sure
you want to continue connecting (yes/no)?". Answering yes (or with the
fingerprint) records the key as OpenSSH would, creating ~/.ssh with
mode 0700 and the file with mode 0600. Compare the fingerprint with
the one the device shows first; on the device:

```
ssh-keygen -lf /etc/ssh/ssh_host_ed25519_key.pub
```

Without a terminal an unknown key is an error that names its
fingerprint and the ssh-keyscan(1) command that records it.

A changed key is refused with a warning that names the file and line
of the key on record and the ssh-keygen -R command that removes it. A
revoked key, or a host known only by a key of another type, is
refused too. None of these is ever offered at the prompt. Because the
key is checked before anything secret is sent, a wrong address (say,
from a .env file in an unfamiliar directory) gets nothing.

#### Keys

When the server accepts publickey, lanscry offers the keys of a
running agent (SSH_AUTH_SOCK), then the identity files
~/.ssh/id_ed25519, ~/.ssh/id_ecdsa and ~/.ssh/id_rsa that exist, in
that order, before any password. IdentityFile entries of
~/.ssh/config that apply to the host take the place of these three.
Where the public half (the file name with .pub added) exists it is
offered first, so that a passphrase is asked only for a key the server
would take. An encrypted key asks for its passphrase at a terminal;
without one, when the server would take the key, the error names the
file and the ssh-add(1) command that puts the key in the agent. An
agent that cannot be reached is skipped.

#### Passwords

The password is the first of these that is given:

* `--password`: the flag (-p);
* `UDM_SSH_PASSWORD`: the environment variable, when it is not empty;
* `.env`: the variable UDM_SSH_PASSWORD set in the file .env of the working directory (see FILES);
* `the prompt`: when none of these is given and standard input and standard error are terminals, lanscry asks for it once per command, without echo, as in "root@192.168.1.1's password: " (without a terminal an empty password is sent).

Prefer the environment or a .env file (chmod 600 .env) to --password:
a password on the command line is visible to every user of the machine
in the process list.

The password answers the server's password method or, on servers that
offer only keyboard-interactive (PAM), its hidden questions. A server
that asks for two methods (AuthenticationMethods password,publickey
and the like) gets both: after the first is accepted the login goes on
with the methods the server still lists. A refused login names the
methods tried, those the server accepted, and where the password came
from, never the password:

```
Error: ssh: root@192.168.1.1:22 refused the login (attempted methods
[password]); the password from UDM_SSH_PASSWORD was not accepted
```

#### ~/.ssh/config

When the address's host matches a Host entry of ~/.ssh/config, the
entry's HostName, User, Port and IdentityFile fill in what the address
leaves out; what the address gives always wins. With

```
Host udm
    HostName 192.168.1.1
    User root
```

lanscry -a udm ping logs in to root@192.168.1.1 on port 22.

Host patterns take * and ?, and !pattern excludes; lines before the
first Host line apply to every host; the first HostName, User and Port
that apply win, and every IdentityFile that applies is offered.
Values are split and unquoted as ssh reads them (single and double
quotes, backslash escapes). HostName may hold %h and %%; IdentityFile
~, ~name, ${NAME} and every token ssh_config(5) defines for it (%%,
%C, %d, %h, %i, %k, %L, %l, %n, %p, %r, %u), expanded as ssh expands
them; IdentityFile none offers no file. A token that can never expand
is an error naming the file and line. Include is followed (relative
paths under ~/.ssh, wildcards allowed). Match blocks and every keyword
not named here (but HostKeyAlias, for %k) are ignored, and no other
configuration file is read. A Port that is not a number from 1 to
65535, anywhere in the file, is an error, as it is for ssh.

KexAlgorithms, HostKeyAlgorithms, Ciphers, MACs and
PubkeyAcceptedAlgorithms (or its old name PubkeyAcceptedKeyTypes)
choose the algorithms offered, in ssh's forms: a list replaces
lanscry's default (see Algorithms), +list adds to its end, ^list puts
the names first and -list removes what its patterns match; the first
of each keyword that applies wins. Names libssh does not implement are
passed over, and a line that leaves none is an error naming the file
and line. For a device that offers only older algorithms:

```
Host 192.168.1.1
    KexAlgorithms +diffie-hellman-group14-sha1
    HostKeyAlgorithms +ssh-rsa
```

#### Failures and limits

Connecting and the SSH handshake may take 10 seconds each. An address
where nothing answers, a refused connection, a name that does not
resolve, a server that never speaks SSH, a device that refuses to
forward to its database and an SSH connection lost in the middle of a
command are each reported in one "Error:" line, with exit status 255:

```
Error: ssh: the device refused to forward to 127.0.0.1:27117:
administratively prohibited (open failed)
```

A device that forwards, but where nothing answers on the database's
port, is told apart:

```
Error: ssh: nothing answers on the device's 127.0.0.1:27117: is the
Network application running?
```

So are a login or a request to forward that gets no answer within 10
seconds, and a server that closes the connection during the handshake
or the login, which is named as closing it before libssh's own words
(sshd does after MaxAuthTries refused attempts, which an agent with
many keys may reach, or after LoginGraceTime):

```
Error: ssh: root@192.168.1.1:22 closed the connection during the
login (attempted methods [none publickey]): Received
SSH_MSG_DISCONNECT: 2:Too many authentication failures
```

Each request to the device's database (a find, each later batch, a
ping, a listing) may wait 300 seconds for its answer, and the
handshake that opens each connection to it 10 seconds. On a terminal,
after 2 seconds without an answer a line on standard error says what
is awaited ("waiting for the device's database: find on ace.user,
12 s"); a request or a handshake that runs out of time fails with
exit status 1 and says what waited and for how long, before the
database library's own words. So does a connection that the database
closes before it answers ("the device's database closed the
connection before answering the find on ace.user: ...").

#### Algorithms

lanscry offers what OpenSSH's client offers by default and libssh
implements, in this order. Key exchange:

```
curve25519-sha256, curve25519-sha256@libssh.org,
ecdh-sha2-nistp256, ecdh-sha2-nistp384, ecdh-sha2-nistp521,
diffie-hellman-group-exchange-sha256, diffie-hellman-group16-sha512,
diffie-hellman-group18-sha512, diffie-hellman-group14-sha256
```

Host keys, RSA keys only with SHA-2 signatures (ssh-rsa, signed with
SHA-1, is left out, as OpenSSH leaves it out by default):

```
ssh-ed25519, ecdsa-sha2-nistp256, ecdsa-sha2-nistp384,
ecdsa-sha2-nistp521, rsa-sha2-512, rsa-sha2-256
```

Ciphers:

```
aes128-gcm@openssh.com, aes256-gcm@openssh.com,
chacha20-poly1305@openssh.com, aes128-ctr, aes192-ctr, aes256-ctr
```

MACs:

```
hmac-sha2-256-etm@openssh.com, hmac-sha2-512-etm@openssh.com,
hmac-sha1-etm@openssh.com, hmac-sha2-256, hmac-sha2-512, hmac-sha1
```

~/.ssh/config may change each list (see ~/.ssh/config above) and add
what else libssh implements: diffie-hellman-group14-sha1,
diffie-hellman-group-exchange-sha1 and diffie-hellman-group1-sha1 for
key exchange; ssh-rsa, sk-ssh-ed25519@openssh.com and
sk-ecdsa-sha2-nistp256@openssh.com for host keys; aes256-cbc,
aes192-cbc, aes128-cbc and 3des-cbc. A device that offers none of a
kind is named with what it offers, and the line that allows the best
of it for that device; where a line of the file left it out, that
line and how to change it:

```
Error: ssh: the device at 192.168.1.1:22 offers only
diffie-hellman-group14-sha1 for key exchange, which lanscry leaves
out by default; to allow it for this device, add "KexAlgorithms
+diffie-hellman-group14-sha1" under "Host 192.168.1.1" in
~/.ssh/config
```

### Differences from OpenSSH

lanscry logs in the way ssh(1) does, but for these deliberate
differences:

* `password first`: When a server offers both password and keyboard-interactive, lanscry uses password, where ssh asks keyboard-interactive first: the password lanscry holds answers a password request exactly, while keyboard-interactive may ask something else, such as a one-time code.
* `no "none" probe`: With nothing but a password given beforehand (no agent, no identity file), the password is lanscry's first request, where ssh first sends the "none" method to learn which methods the server takes: the answer would not change what lanscry sends, and on a long link the probe costs a round trip. A refused login then lists [password] where ssh would have tried [none password].
* `keyboard-interactive`: Its questions are not shown: hidden ones get the password, shown ones an empty answer. The password is asked for once per command and used for every connection of that command.
* `HOME`: The home directory (for ~/.ssh/config, known_hosts, key files, ~ and %d) is $HOME, the account's only when HOME is unset; ssh takes it from the password database. A second set-up, a test or a sandbox can then have a home of its own.
* `root`: The default user is root, the device's administrator account; ssh uses the local user name.
* `~/.ssh/config`: Only this file is read, not /etc/ssh/ssh_config, and only HostName, User, Port, IdentityFile, Include, HostKeyAlias (for %k) and the algorithms' keywords (KexAlgorithms, HostKeyAlgorithms, Ciphers, MACs, PubkeyAcceptedAlgorithms). Time limits and forwarding are lanscry's own. Other keywords are ignored rather than refused, so that a file written for a newer ssh still works.
* `algorithm names`: The default that +, - and ^ change is lanscry's (see Algorithms): ssh's without what libssh lacks, AES-GCM first among the ciphers. A name libssh does not implement is passed over, where ssh refuses a name it does not know, so that a file written for ssh still works; a line left with none is an error. Patterns are taken in every list, where ssh takes them only in removals and for key types, and a "!pattern" outside a removal stands for nothing, where ssh refuses it.
* `Match`: Match blocks are skipped: their conditions run commands (exec) or need a second reading of the file (canonical, final), and lanscry never runs commands from a configuration file.
* `HostKeyAlias`: Only fills in %k. Host keys are looked up and recorded under the host connected to, which is what the ssh-keyscan and ssh-keygen -R commands in lanscry's messages name.
* `HostName`: Used as written, where ssh lower-cases it, so that messages name the device as the user wrote it; host keys are compared without regard to case anyway, and %h and %C are lower-cased as ssh's are.
* `identity files`: The default files are id_ed25519, id_ecdsa and id_rsa, in that order: the kinds libssh can use, newest first. ssh also tries security-key, XMSS and DSA keys, and id_rsa first.

"""

ROOT_ENVIRONMENT_FILES_EXIT_STATUS = r"""### Environment

* `UDM_SSH_ADDRESS`: The device's address, [user@]host[:port], when --address is not given; ignored when empty. Unset, 192.168.1.1 (user root, port 22).
* `UDM_SSH_PASSWORD`: The SSH password, when --password is not given; ignored when empty. See AUTHENTICATION.
* `UDM_SSH_KEEP`: A duration (90s, 15m, 1h30m): every command that logs in leaves its SSH connection kept that long after its last use, for the commands that follow (see lanscry-connect(1)); 0 keeps it until lanscry disconnect. Unset or empty: nothing is kept unless lanscry connect asks.
* `SSH_AUTH_SOCK`: The socket of a running SSH agent, whose keys are offered first when the server accepts publickey.
* `HOME`: The directory that holds .ssh: the SSH configuration, the known hosts and the identity files. When it is unset or empty, the account's home directory.
* `XDG_RUNTIME_DIR`: Where the sockets of kept connections live, in lanscry/ below it; when unset, or not an absolute path, ~/.lanscry/ holds them.
* `LANSCRY_EAST_ASIAN_WIDTH`: 1: characters of ambiguous width (some Greek, Cyrillic and box-drawing characters) take two columns when tables are aligned; any other value: one. Unset or empty: two in a Japanese, Chinese or Korean locale, one otherwise. East Asian wide characters always take two.
* `LC_ALL`, `LC_CTYPE`, `LANG`: The first of these that is set and not empty is the locale that LANSCRY_EAST_ASIAN_WIDTH, when unset, goes by: one starting with ja, zh or ko is East Asian.
* `TMPDIR`: Where a result bound for standard output waits once it no longer fits in 32 MiB of memory, in a file that is removed when the command ends; /tmp when unset or empty. A result bound for an --output file waits next to that file instead.
* `BASH_COMP_DEBUG_FILE`: A file to which the completion scripts, and lanscry answering them, append what they do: for finding out why a completion misbehaves.

### Files

* `.env`: Read from the working directory when lanscry starts; see below.
* `~/.ssh/config`: The Host entries that fill in the address; see AUTHENTICATION.
* `~/.ssh/known_hosts`: The host keys of the devices you trust; an unknown key accepted at the prompt is added to it.
* `~/.ssh/id_ed25519`, `~/.ssh/id_ecdsa`, `~/.ssh/id_rsa`: The identity files offered when the server accepts publickey, each with its .pub file, unless ~/.ssh/config names others.
* `$XDG_RUNTIME_DIR/lanscry/`, `~/.lanscry/`: The sockets of kept connections (lanscry-connect(1)), one per login; the directory is made mode 0700, and refused when others may enter it.

#### The .env file

Each line KEY=value (or KEY: value, or export KEY=value) sets the
environment variable KEY, unless it is set already (empty counts as
set): the environment always wins over the file. Blank lines and
lines starting with # are skipped, and a # outside quotes starts a
comment. A value in single quotes is taken as it is. In a value in
double quotes, \n and \r stand for a line feed and a carriage
return and a backslash keeps the character after it. In double
quotes and unquoted, $NAME and ${NAME} stand for the value an
earlier line of the file gave NAME (nothing when none did), and \$
for a dollar sign. A file with a line that has neither = nor :, or a
line longer than 65535 bytes, is ignored as a whole.

```
# .env
UDM_SSH_ADDRESS=root@192.168.1.1
UDM_SSH_PASSWORD="my secret # with a hash"
```

Keep a file that holds a password readable by you alone (chmod 600
.env).

### Exit status

* `0`: Success.
* `1`: An error, named on standard error: a mistake on the command line (the usage follows the message), an error of the database or of the query, a result that could not be written, an unknown help topic.
* `255`: The device could not be reached or logged in to, refused to forward to its database, or the SSH connection was lost.

Ended by SIGINT, SIGTERM or SIGHUP, lanscry removes its temporary
files, leaves an output file as it was and ends by that signal.

"""

ROOT_PAGE = """\
## lanscry

Tool to query Ubiquiti UniFi Dream Machines

""" + ROOT_DESCRIPTION + ROOT_EXAMPLES + """\
### Options

```
  -a, --address string    Address to the UDM SSH server (default "192.168.1.1")
      --debug             Show debug output
  -h, --help              help for lanscry
  -p, --password string   SSH password
```

""" + ROOT_AUTHENTICATION + ROOT_ENVIRONMENT_FILES_EXIT_STATUS + """\
### SEE ALSO

* [lanscry clients](lanscry_clients.md)\t - Display client devices
* [lanscry completion](lanscry_completion.md)\t - Generate the autocompletion script for the specified shell
* [lanscry connect](lanscry_connect.md)\t - Log in and keep the connection for later commands
* [lanscry devices](lanscry_devices.md)\t - Display UniFi devices
* [lanscry disconnect](lanscry_disconnect.md)\t - End the kept connection
* [lanscry dump](lanscry_dump.md)\t - Export collection to JSON or a table
* [lanscry generate-fig-spec](lanscry_generate-fig-spec.md)\t - Generate a fig spec
* [lanscry list](lanscry_list.md)\t - List databases and their collections
* [lanscry ping](lanscry_ping.md)\t - Ping the database
* ssh(1)
* ssh_config(5)
* ssh-keygen(1)

"""

# The values of --render and of a table's --style, as every table command
# lists them.
TABLE_VALUES = """\
#### Values of --render

* `table`: a table drawn in the look that --style selects
* `csv`: comma-separated values, the column names on the first line
* `html`: an HTML table element, numeric columns aligned right
* `md`, `markdown`: a Markdown pipe table
* `json`: one JSON array of row objects: the column names as keys, in column order, each holding the field's JSON value (not its table text), null where the document has none
* `jsonl`: JSON Lines: the same row objects, one compact object a line

#### Values of --style

* `default`: a frame of ASCII characters: + corners, - and | rules
* `bold`: a frame of heavy box-drawing lines
* `double`: a frame of double box-drawing lines
* `light`: a frame of light box-drawing lines
* `round`, `rounded`: a frame of light lines with rounded corners
* `color`, `color-bright`: no frame; the header and alternate rows on light backgrounds (colours only when standard output is a terminal)
* `color-dark`: no frame; light text on dark backgrounds (colours only when standard output is a terminal)

"""

CLIENTS_PAGE = """\
## lanscry clients

Display client devices

```
lanscry clients [flags]
```

### Description

Shows the client devices the controller knows, the collection user of
the database ace, as a table of fixed_ip, name, hostname and mac,
ordered by IP address (fixed_ip, compared as numbers: 10.0.0.9 before
10.0.0.10; records without the field last). The device sends only
those fields.

--fixed shows only the clients with a fixed IP address (use_fixedip
true), --dynamic only the others; with both, --dynamic wins.

A field a record lacks shows as -. In the tables of --render table the
headers are the field names in upper case and the columns are aligned
by display width: East Asian wide characters take two columns (see
LANSCRY_EAST_ASIAN_WIDTH in lanscry(1)).

### Examples

The clients with a fixed address, as CSV, into a file:

```
lanscry clients --fixed --render csv -o fixed.csv
```

The others, in a table with rounded corners:

```
lanscry clients --dynamic --style rounded
```

The clients seen in the last hour, with when and who made them:

```
lanscry clients --seen-within 1h --columns +last_seen,oui
```

When each client was first and last seen, as CSV:

```
lanscry clients --columns name,mac,first_seen,last_seen --render csv
```

The clients of the site Shop seen in the last day:

```
lanscry clients --site shop --seen-within 1d --columns +last_seen
```

### Options

```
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
```

#### Values of --columns

* `fixed_ip`: the IP address reserved for it, in use while use_fixedip is true
* `name`: the name it was given in the controller
* `hostname`: the host name it gave itself (DHCP)
* `mac`: its MAC address
* `first_seen`: when the controller first saw it (a time)
* `last_seen`: when it was last seen (a time)
* `oui`: its vendor, named from the first half of its MAC address
* `is_wired`: true for a wired client, false for a wireless one
* `is_guest`: true for a client of a guest network
* `note`: the note written about it in the controller
* `noted`: true when it was given a name or a note
* `blocked`: true when it is blocked
* `use_fixedip`: true when its fixed_ip is in use (what --fixed selects)
* `network_id`: the _id of its network in the collection networkconf
* `assoc_time`: when its current wireless association began (a time)
* `latest_assoc_time`: when it last associated with an access point (a time)
* `site`: the name of its site as the controller shows it (looked up from site_id)

""" + TABLE_VALUES + INHERITED + """\
### Columns

--columns chooses the columns, in the order given: field names, or
dotted paths into nested documents. A list that starts with + adds to
the four defaults: --columns +last_seen,oui. Given again, --columns
replaces the list, unless the new list starts with +. The fields listed
under --columns are those the controller commonly keeps; any other can
be named too. The device sends only the fields shown (site_id for the
column site) and fixed_ip.

### Times

In the tables for people (--render table, html and md), first_seen,
last_seen, assoc_time and latest_assoc_time, which hold whole seconds
since 1970, show as the local date and time, 2026-12-17 21:04, in this
machine's time zone (TZ, else the system's). CSV writes them in ISO
8601 with the offset from UTC, 2026-12-17T21:04:05+01:00, which
spreadsheets read. JSON and JSON Lines keep the stored numbers, and
--raw keeps them in every form. A value that is not a whole number of
seconds shows as stored, and so does every other field.

### Seen within

--seen-within DURATION shows only the clients whose last_seen is at
or after now less DURATION; the device does the filtering. A duration
is a whole number and a unit, s (seconds), m (minutes), h (hours), d
(days) or w (weeks): 90s, 15m, 1h, 7d, 2w. Units go together from the
largest down, each once: 1h30m. 0 alone is no time at all. Anything
else (empty, negative, a fraction, a missing or unknown unit) is a
mistake on the command line, named with the flag, with exit status 1
before any connection.

It goes with --fixed and --dynamic: a client must pass both.

Now is this machine's clock, while the device writes last_seen by its
own: when the two differ, the answer is off by as much, and a device
whose clock is far off gives a wrong one.

### Sites

A controller can hold several sites, and clients lists the clients of
every site together. --site NAME keeps those of one site: NAME is the
name the controller shows for the site (desc in the collection site of
ace) or its short name (name, such as default), without regard to case.
The device does the filtering, after one look-up of the sites: each
record names its site by site_id. --site goes with every other flag: a
client must pass them all.

A NAME that is no site's is an error that lists the sites there are,
each as the name shown and its short name in brackets:

```
Error: unknown site "office": the sites are Default (default),
Shop (x1y2z3)
```

A NAME that several sites answer to is an error that names them. Either
way the exit status is 1 and nothing is written: an --output file is
left as it was.

The column site (--columns +site) shows, for each record, the name the
controller shows for its site (the short name when it has none), and -
when site_id names no site.

With a kept connection (lanscry-connect(1)), TAB after --site offers
the names of the sites.

### SEE ALSO

* [lanscry](lanscry.md)\t - Tool to query Ubiquiti UniFi Dream Machines

"""

DEVICES_PAGE = """\
## lanscry devices

Display UniFi devices

```
lanscry devices [flags]
```

### Description

Shows the UniFi devices (access points, switches, gateways), the
collection device of the database ace, as a table of fixed_ip, name,
hostname and mac, ordered by their IP address (ip, compared as
numbers; records without the field last). The device sends only those
fields.

A field a record lacks shows as -. In the tables of --render table the
headers are the field names in upper case and the columns are aligned
by display width: East Asian wide characters take two columns (see
LANSCRY_EAST_ASIAN_WIDTH in lanscry(1)).

### Examples

The devices in a table with rounded corners:

```
lanscry devices --style rounded
```

The same rows as one JSON array, for a script:

```
lanscry devices --render json > devices.json
```

Model, firmware, state and uptime of each device:

```
lanscry devices --columns name,ip,model,version,state,uptime
```

The devices heard from in the last ten minutes, and how each gets
its address:

```
lanscry devices --seen-within 10m --columns name,ip,config_network.type
```

Every device with its site and state:

```
lanscry devices --columns name,ip,site,state
```

### Options

```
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
```

#### Values of --columns

* `fixed_ip`: a fixed IP address, where one is set
* `name`: the name it was given in the controller
* `hostname`: its host name, where it has one
* `mac`: its MAC address
* `ip`: its IP address, which the rows are ordered by
* `model`: its model code, such as U6LR or USW24P
* `type`: its kind: uap (access point), usw (switch), ugw or udm (gateway)
* `version`: its firmware version
* `state`: its state, such as connected or pending adoption (a number, shown in words: see States)
* `uptime`: how long it has been running (a duration)
* `last_seen`: when the controller last heard from it (a time)
* `adopted`: true once the controller has adopted it
* `serial`: its serial number
* `site`: the name of its site as the controller shows it (looked up from site_id)

""" + TABLE_VALUES + INHERITED + """\
### Columns

--columns chooses the columns, in the order given: field names, or
dotted paths into nested documents (config_network.ip). A list that
starts with + adds to the four defaults: --columns +model,uptime. Given
again, --columns replaces the list, unless the new list starts with +.
The fields listed under --columns are those the controller commonly
keeps; any other can be named too. The device sends only the fields
shown (site_id for the column site) and ip.

### Times and durations

In the tables for people (--render table, html and md), last_seen,
which holds whole seconds since 1970, shows as the local date and time,
2026-12-17 21:04, in this machine's time zone (TZ, else the system's),
and uptime, whole seconds, as days, hours and minutes, 3d 4h 12m. CSV
writes last_seen in ISO 8601 with the offset from UTC,
2026-12-17T21:04:05+01:00, which spreadsheets read, and uptime in
seconds. JSON and JSON Lines keep the stored numbers, and --raw keeps
them in every form. A value that is not a whole number of seconds shows
as stored, and so does every other field but state (see States).

### States

In the tables for people (--render table, html and md) and in CSV, a
device's state shows in words, as the controller's own pages name it.
JSON and JSON Lines keep the stored number, and --raw keeps it in every
form. The numbers below are those public descriptions of the
controller's data agree on; any other number shows as state N (they
differ from 9 on), a value that is no number as stored, and a missing
one as -.

* `0`: disconnected
* `1`: connected
* `2`: pending adoption
* `3`: firmware mismatch
* `4`: upgrading
* `5`: provisioning
* `6`: heartbeat missed
* `7`: adopting
* `8`: deleting

### Seen within

--seen-within DURATION shows only the devices whose last_seen is at
or after now less DURATION; the device does the filtering. A duration
is a whole number and a unit, s (seconds), m (minutes), h (hours), d
(days) or w (weeks): 90s, 15m, 1h, 7d, 2w. Units go together from the
largest down, each once: 1h30m. 0 alone is no time at all. Anything
else (empty, negative, a fraction, a missing or unknown unit) is a
mistake on the command line, named with the flag, with exit status 1
before any connection.

Now is this machine's clock, while the device writes last_seen by its
own: when the two differ, the answer is off by as much, and a device
whose clock is far off gives a wrong one.

### Sites

A controller can hold several sites, and devices lists the devices of
every site together. --site NAME keeps those of one site: NAME is the
name the controller shows for the site (desc in the collection site of
ace) or its short name (name, such as default), without regard to case.
The device does the filtering, after one look-up of the sites: each
record names its site by site_id. --site goes with every other flag: a
device must pass them all.

A NAME that is no site's is an error that lists the sites there are,
each as the name shown and its short name in brackets:

```
Error: unknown site "office": the sites are Default (default),
Shop (x1y2z3)
```

A NAME that several sites answer to is an error that names them. Either
way the exit status is 1 and nothing is written: an --output file is
left as it was.

The column site (--columns +site) shows, for each record, the name the
controller shows for its site (the short name when it has none), and -
when site_id names no site.

With a kept connection (lanscry-connect(1)), TAB after --site offers
the names of the sites.

### SEE ALSO

* [lanscry](lanscry.md)\t - Tool to query Ubiquiti UniFi Dream Machines

"""

COMPLETION_PAGE = """\
## lanscry completion

Generate the autocompletion script for the specified shell

### Synopsis

Generate the autocompletion script for lanscry for the specified shell.
See each sub-command's help for details on how to use the generated script.


### Options

```
  -h, --help   help for completion
```

""" + INHERITED + """\
### SEE ALSO

* [lanscry](lanscry.md)\t - Tool to query Ubiquiti UniFi Dream Machines
* [lanscry completion bash](lanscry_completion_bash.md)\t - Generate the autocompletion script for bash
* [lanscry completion fish](lanscry_completion_fish.md)\t - Generate the autocompletion script for fish
* [lanscry completion powershell](lanscry_completion_powershell.md)\t - Generate the autocompletion script for powershell
* [lanscry completion zsh](lanscry_completion_zsh.md)\t - Generate the autocompletion script for zsh

"""

BASH_PAGE = """\
## lanscry completion bash

Generate the autocompletion script for bash

### Synopsis

Generate the autocompletion script for the bash shell.

This script depends on the 'bash-completion' package.
If it is not installed already, you can install it via your OS's package manager.

To load completions in your current shell session:

\tsource <(lanscry completion bash)

To load completions for every new session, execute once:

#### Linux:

\tlanscry completion bash > /etc/bash_completion.d/lanscry

#### macOS:

\tlanscry completion bash > /usr/local/etc/bash_completion.d/lanscry

You will need to start a new shell for this setup to take effect.


```
lanscry completion bash
```

### Options

```
  -h, --help              help for bash
      --no-descriptions   disable completion descriptions
```

""" + INHERITED + """\
### SEE ALSO

* [lanscry completion](lanscry_completion.md)\t - Generate the autocompletion script for the specified shell

"""

PAGES = ["lanscry.md", "lanscry_clients.md", "lanscry_completion.md",
         "lanscry_completion_bash.md", "lanscry_completion_fish.md",
         "lanscry_completion_powershell.md", "lanscry_completion_zsh.md",
         "lanscry_connect.md", "lanscry_devices.md", "lanscry_disconnect.md", "lanscry_dump.md", "lanscry_generate-fig-spec.md",
         "lanscry_list.md", "lanscry_ping.md"]


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def test_docs_default_directory(lanscry, workdir):
    outcome = lanscry("docs")
    assert (outcome.status, outcome.out, outcome.err) == (0, "", "")
    docs = os.path.join(workdir, "docs")
    assert sorted(os.listdir(docs)) == sorted(PAGES)
    assert read(os.path.join(docs, "lanscry.md")) == ROOT_PAGE
    assert read(os.path.join(docs, "lanscry_clients.md")) == CLIENTS_PAGE
    assert read(os.path.join(docs, "lanscry_devices.md")) == DEVICES_PAGE
    assert read(os.path.join(docs, "lanscry_completion.md")) == COMPLETION_PAGE
    assert read(os.path.join(docs, "lanscry_completion_bash.md")) == BASH_PAGE
    dump = read(os.path.join(docs, "lanscry_dump.md"))
    assert "```\nlanscry dump [flags] <database> <collection> [fields]\n```\n" in dump


def test_docs_nested_directory_and_replaced_page(lanscry, workdir):
    target = os.path.join(workdir, "a", "b", "c")
    os.makedirs(target)
    with open(os.path.join(target, "lanscry.md"), "w") as f:
        f.write("old content that is longer than the page itself" * 100)
    outcome = lanscry("docs", "-o", "a/b/c")
    assert outcome.status == 0
    assert read(os.path.join(target, "lanscry.md")) == ROOT_PAGE


def test_docs_into_a_regular_file_fails(lanscry, workdir):
    path = os.path.join(workdir, "file")
    with open(path, "w") as f:
        f.write("x")
    outcome = lanscry("docs", "--output", "file")
    # A failure at run time, not a command-line mistake: no usage block.
    assert (outcome.status, outcome.out, outcome.err) == (1, "", "Error: mkdir file: Not a directory\n")
    assert read(path) == "x"
