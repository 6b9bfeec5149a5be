"""Completion requests, the Fig spec and the reference pages, byte for byte."""

import os

import pytest

ROOT_CANDIDATES = [
    ("clients", "Display client devices"),
    ("completion", "Generate the autocompletion script for the specified shell"),
    ("devices", "Display UniFi devices"),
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
    assert (outcome.out, outcome.err) == ("devices\ndump\n:4\n",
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
        ("--dynamic", "Only show clients without fixed ip"),
        ("-d", "Only show clients without fixed ip"),
        ("--help", "help for clients"),
        ("-h", "help for clients"),
        ("--render", "Output rendering mode"),
        ("-r", "Output rendering mode"),
        ("--style", "Table style"),
        ("-s", "Table style"),
    ]) + ":4\n"


def test_no_candidates_after_a_command_without_children(lanscry):
    outcome = lanscry("__complete", "clients", "")
    assert (outcome.out, outcome.err) == (":0\n", ended("ShellCompDirectiveDefault"))


def test_flag_value_offers_files(lanscry):
    outcome = lanscry("__complete", "dump", "-o", "")
    assert outcome.out == ":0\n"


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


# --- Fig spec, assembled from its rules -----------------------------------


def fig_list(elements):
    return "[" + "".join(e + "," for e in elements) + "]"


def fig_names(names):
    return fig_list('"' + n + '"' for n in names)


def fig_option(names, description, persistent=False, arg=None):
    text = "{name: " + fig_names(names) + ',description: "' + description + '",'
    if persistent:
        text += "isPersistent: true,"
    if arg is not None:
        name, default = arg
        inner = '{name: "' + name + '",'
        if default:
            inner += 'default: "' + default + '",'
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
    fig_option(["--render", "-r"], "Output rendering mode", arg=("render", "table")),
    fig_option(["--style", "-s"], "Table style", arg=("style", "default")),
]


def fig_commands(with_options, include_hidden):
    def opts(options):
        return options if with_options else ()

    shells = [fig_command(shell, "Generate the autocompletion script for " + shell,
                          opts([fig_option(["--no-descriptions"],
                                           "disable completion descriptions")]))
              for shell in ["bash", "fish", "powershell", "zsh"]]
    commands = [
        fig_command("clients", "Display client devices", opts([
            fig_option(["--dynamic", "-d"], "Only show clients without fixed ip"),
            fig_option(["--fixed", "-f"], "Only show clients with fixed ip"),
        ] + TABLE_OPTIONS)),
        fig_command("completion", "Generate the autocompletion script for the specified shell",
                    subcommands=shells),
        fig_command("devices", "Display UniFi devices", opts(TABLE_OPTIONS)),
    ]
    if include_hidden:
        commands.append(fig_command("docs", "Generate markdown documentation", opts([
            fig_option(["--output", "-o"], "Output path", arg=("output", "./docs"))]),
            hidden=True))
    commands += [
        fig_command("dump", "Export collection to JSON or a table", opts([
            fig_option(["--ejson"], "Output lossless Extended JSON: canonical or relaxed",
                       arg=("ejson", "")),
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
            fig_option(["--style", "-s"], "List style", arg=("style", "default"))])),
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

ROOT_PAGE = """\
## lanscry

Tool to query Ubiquiti UniFi Dream Machines

### Options

```
  -a, --address string    Address to the UDM SSH server (default "192.168.1.1")
      --debug             Show debug output
  -h, --help              help for lanscry
  -p, --password string   SSH password
```

### SEE ALSO

* [lanscry clients](lanscry_clients.md)\t - Display client devices
* [lanscry completion](lanscry_completion.md)\t - Generate the autocompletion script for the specified shell
* [lanscry devices](lanscry_devices.md)\t - Display UniFi devices
* [lanscry dump](lanscry_dump.md)\t - Export collection to JSON or a table
* [lanscry generate-fig-spec](lanscry_generate-fig-spec.md)\t - Generate a fig spec
* [lanscry list](lanscry_list.md)\t - List databases and their collections
* [lanscry ping](lanscry_ping.md)\t - Ping the database

"""

CLIENTS_PAGE = """\
## lanscry clients

Display client devices

```
lanscry clients [flags]
```

### Options

```
  -d, --dynamic         Only show clients without fixed ip
  -f, --fixed           Only show clients with fixed ip
  -h, --help            help for clients
  -o, --output string   Write to file instead of stdout
  -r, --render string   Output rendering mode (default "table")
  -s, --style string    Table style (default "default")
```

""" + INHERITED + """\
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
         "lanscry_devices.md", "lanscry_dump.md", "lanscry_generate-fig-spec.md",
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
