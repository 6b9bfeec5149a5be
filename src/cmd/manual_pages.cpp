// The prose of lanscry's reference pages: lanscry(1), which says how the
// program reaches the device and logs in, and a page per command.
#include <string>
#include <string_view>

#include "cmd/device_states.h"
#include "cmd/manual.h"

namespace cmd {
namespace {

// --- lanscry(1) ------------------------------------------------------------

constexpr const char* kRootDescription =
    "lanscry answers questions about a UniFi Dream Machine (UDM) from your\n"
    "workstation. The device keeps its state in a MongoDB database that\n"
    "listens only on the device's own loopback interface, 127.0.0.1 port\n"
    "27117: the controller's database ace (the client devices in its\n"
    "collection user, the UniFi devices in device, and more), statistics in\n"
    "ace_stat, and others that lanscry list shows.\n"
    "\n"
    "Each command that asks the device something (clients, devices, dump,\n"
    "list, ping) logs in to the device over SSH once, forwards a port on this\n"
    "machine's loopback interface, chosen by the system, through that SSH\n"
    "connection to 127.0.0.1:27117 on the device, and points its database\n"
    "client at that port. The connection ends with the command. Nothing is\n"
    "installed or stored on the device, and nothing is kept on this machine\n"
    "but the host keys you accept (see AUTHENTICATION). Commands that ask the\n"
    "device nothing (help, completion, --version) make no connection at all.\n"
    "\n"
    "The device's address comes from --address, else from the environment\n"
    "variable UDM_SSH_ADDRESS, else it is 192.168.1.1. It has the form\n"
    "[user@]host[:port], user root and port 22 unless given; an IPv6 literal\n"
    "goes in brackets: [fd00::1], admin@[fe80::1%eth0]:22. A .env file in the\n"
    "working directory is read into the environment first (see FILES).\n"
    "\n"
    "Results go to standard output, or with --output to a file. Nothing is\n"
    "written until the whole result is in: a failure midway leaves standard\n"
    "output empty and an output file as it was, and an output file is\n"
    "replaced whole, never cut off. Tables come in seven looks and as CSV,\n"
    "HTML, Markdown, JSON and JSON Lines (see lanscry-clients(1)); lists of\n"
    "databases in eleven looks (lanscry-list(1)); dump exports whole\n"
    "collections or the answers to a query run on the device\n"
    "(lanscry-dump(1)).\n"
    "\n"
    "When standard output is a terminal, text from the device cannot control\n"
    "it: control characters and escape sequences other than colours, in\n"
    "table cells, list names and the database's messages, are shown visibly\n"
    "(\\x1b, \\u202e) rather than passed on. Pipes and files get the bytes\n"
    "as they are. Table colours are written only when standard output is a\n"
    "terminal.\n";

// Builds the login part of lanscry(1) as one section of passages. Each passage is a heading, a
// text and a list of definitions, in that order of initializers. Other texts send the reader here
// by the title in capitals: the root description, the password entry of Environment() and the
// ~/.ssh/config entry of Files() say "see AUTHENTICATION". Changing the title means changing those
// references too.
cli::Section Authentication() {
  // The list of passages starts empty and grows by one push_back after another, so the order of
  // the calls is the order on the page. Some passages point to others ("see Algorithms", "see
  // ~/.ssh/config above"), so moving a call can turn an "above" into an untruth.
  cli::Section section{"Authentication", {}};
  // The opening passage has an empty heading, so its text stands directly under the section's
  // title. It gives the order the passages after it follow: host key, then public keys, then
  // password. The exit status 255 named here is listed again in ExitStatus(), and the two must
  // agree.
  section.passages.push_back(
      {"",
       "lanscry logs in the way ssh(1) does, before it asks the database\n"
       "anything. The device's host key is checked first, before any password\n"
       "or key is sent. Then, of the methods the server accepts, it tries\n"
       "public keys and then the password. When it cannot log in it says why,\n"
       "in one \"Error:\" line on standard error, and exits with status 255;\n"
       "nothing is written to standard output and no output file is touched.\n"
       "With --debug the tunnel's log lines come first.\n",
       {}});
  // The text is a run of adjacent string literals that the compiler joins into one. Each line
  // therefore carries its own "\n", and a literal holding nothing but "\n" makes the empty line
  // between paragraphs. A line that loses its "\n" runs into the next one without even a space.
  // The four spaces before ssh-keygen mark it as a command to type.
  section.passages.push_back(
      {"Host keys",
       "The device's key must be recorded in ~/.ssh/known_hosts, under the\n"
       "host for port 22 and as [host]:port for any other port. Hashed host\n"
       "names, @revoked lines and CR LF line ends are read as OpenSSH reads\n"
       "them.\n"
       "\n"
       "When standard input and standard error are terminals, an unknown key\n"
       "is shown with its SHA256 fingerprint and the question \"Are you sure\n"
       "you want to continue connecting (yes/no)?\". Answering yes (or with the\n"
       "fingerprint) records the key as OpenSSH would, creating ~/.ssh with\n"
       "mode 0700 and the file with mode 0600. Compare the fingerprint with\n"
       "the one the device shows first; on the device:\n"
       "\n"
       "    ssh-keygen -lf /etc/ssh/ssh_host_ed25519_key.pub\n"
       "\n"
       "Without a terminal an unknown key is an error that names its\n"
       "fingerprint and the ssh-keyscan(1) command that records it.\n"
       "\n"
       "A changed key is refused with a warning that names the file and line\n"
       "of the key on record and the ssh-keygen -R command that removes it. A\n"
       "revoked key, or a host known only by a key of another type, is\n"
       "refused too. None of these is ever offered at the prompt. Because the\n"
       "key is checked before anything secret is sent, a wrong address (say,\n"
       "from a .env file in an unfamiliar directory) gets nothing.\n",
       {}});
  // The order told here is agent, then identity files, then password. With an IdentityFile
  // ~/.ssh/work that applies to the host, the agent's keys still come first, then work, and the
  // three standard files are not offered. Those three names stand again in Files(), where one
  // entry covers them, so a change to the list has to be made in both places.
  section.passages.push_back(
      {"Keys",
       "When the server accepts publickey, lanscry offers the keys of a\n"
       "running agent (SSH_AUTH_SOCK), then the identity files\n"
       "~/.ssh/id_ed25519, ~/.ssh/id_ecdsa and ~/.ssh/id_rsa that exist, in\n"
       "that order, before any password. IdentityFile entries of\n"
       "~/.ssh/config that apply to the host take the place of these three.\n"
       "Where the public half (the file name with .pub added) exists it is\n"
       "offered first, so that a passphrase is asked only for a key the server\n"
       "would take. An encrypted key asks for its passphrase at a terminal;\n"
       "without one, when the server would take the key, the error names the\n"
       "file and the ssh-add(1) command that puts the key in the agent. An\n"
       "agent that cannot be reached is skipped.\n",
       {}});
  // The definitions are in order of precedence, so their order carries meaning. An environment
  // variable that is set but empty has an effect of its own: Files() says that empty counts as
  // set, so .env does not fill it in, and the second entry passes over an empty value, which
  // leaves the prompt. Definition texts hold no line feeds, unlike the passage texts; the space
  // that ends a literal keeps the words on either side of the break apart.
  section.passages.push_back(
      {"Passwords",
       "The password is the first of these that is given:\n",
       {
           {{"--password"}, "the flag (-p);"},
           {{"UDM_SSH_PASSWORD"}, "the environment variable, when it is not empty;"},
           {{".env"},
            "the variable UDM_SSH_PASSWORD set in the file .env of the working "
            "directory (see FILES);"},
           {{"the prompt"},
            "when none of these is given and standard input and standard error are "
            "terminals, lanscry asks for it once per command, without echo, as in "
            "\"root@192.168.1.1's password: \" (without a terminal an empty password is "
            "sent)."},
       }});
  // Within a passage the text comes before the definitions, as "the first of these that is given:"
  // shows. Prose that is to follow the list of password sources therefore needs a passage of its
  // own, and the empty heading lets it read on as part of Passwords. The sample message is broken
  // over two lines to fit the page, though the program reports it as one "Error:" line.
  section.passages.push_back(
      {"",
       "Prefer the environment or a .env file (chmod 600 .env) to --password:\n"
       "a password on the command line is visible to every user of the machine\n"
       "in the process list.\n"
       "\n"
       "The password answers the server's password method or, on servers that\n"
       "offer only keyboard-interactive (PAM), its hidden questions. A server\n"
       "that asks for two methods (AuthenticationMethods password,publickey\n"
       "and the like) gets both: after the first is accepted the login goes on\n"
       "with the methods the server still lists. A refused login names the\n"
       "methods tried, those the server accepted, and where the password came\n"
       "from, never the password:\n"
       "\n"
       "    Error: ssh: root@192.168.1.1:22 refused the login (attempted methods\n"
       "    [password]); the password from UDM_SSH_PASSWORD was not accepted\n",
       {}});
  section.passages.push_back(
      {"~/.ssh/config",
       "When the address's host matches a Host entry of ~/.ssh/config, the\n"
       "entry's HostName, User, Port and IdentityFile fill in what the address\n"
       "leaves out; what the address gives always wins. With\n"
       "\n"
       "    Host udm\n"
       "        HostName 192.168.1.1\n"
       "        User root\n"
       "\n"
       "lanscry -a udm ping logs in to root@192.168.1.1 on port 22.\n"
       "\n"
       "Host patterns take * and ?, and !pattern excludes; lines before the\n"
       "first Host line apply to every host; the first HostName, User and Port\n"
       "that apply win, and every IdentityFile that applies is offered.\n"
       "Values are split and unquoted as ssh reads them (single and double\n"
       "quotes, backslash escapes). HostName may hold %h and %%; IdentityFile\n"
       "~, ~name, ${NAME} and every token ssh_config(5) defines for it (%%,\n"
       "%C, %d, %h, %i, %k, %L, %l, %n, %p, %r, %u), expanded as ssh expands\n"
       "them; IdentityFile none offers no file. A token that can never expand\n"
       "is an error naming the file and line. Include is followed (relative\n"
       "paths under ~/.ssh, wildcards allowed). Match blocks and every keyword\n"
       "not named here (but HostKeyAlias, for %k) are ignored, and no other\n"
       "configuration file is read. A Port that is not a number from 1 to\n"
       "65535, anywhere in the file, is an error, as it is for ssh.\n"
       "\n"
       "KexAlgorithms, HostKeyAlgorithms, Ciphers, MACs and\n"
       "PubkeyAcceptedAlgorithms (or its old name PubkeyAcceptedKeyTypes)\n"
       "choose the algorithms offered, in ssh's forms: a list replaces\n"
       "lanscry's default (see Algorithms), +list adds to its end, ^list puts\n"
       "the names first and -list removes what its patterns match; the first\n"
       "of each keyword that applies wins. Names libssh does not implement are\n"
       "passed over, and a line that leaves none is an error naming the file\n"
       "and line. For a device that offers only older algorithms:\n"
       "\n"
       "    Host 192.168.1.1\n"
       "        KexAlgorithms +diffie-hellman-group14-sha1\n"
       "        HostKeyAlgorithms +ssh-rsa\n",
       {}});
  // The limits are typed into the prose and no constant feeds them: 10 seconds each for
  // connecting, the SSH handshake, the login, the forward and the database handshake, 300 for a
  // request, and 2 before the waiting line appears. Whoever changes a timeout in the program has
  // to change it here by hand. The same goes for the split between status 255 for the way to the
  // device and 1 for a database that does not answer in time, which ExitStatus() sums up.
  section.passages.push_back(
      {"Failures and limits",
       "Connecting and the SSH handshake may take 10 seconds each. An address\n"
       "where nothing answers, a refused connection, a name that does not\n"
       "resolve, a server that never speaks SSH, a device that refuses to\n"
       "forward to its database and an SSH connection lost in the middle of a\n"
       "command are each reported in one \"Error:\" line, with exit status 255:\n"
       "\n"
       "    Error: ssh: the device refused to forward to 127.0.0.1:27117:\n"
       "    administratively prohibited (open failed)\n"
       "\n"
       "A device that forwards, but where nothing answers on the database's\n"
       "port, is told apart:\n"
       "\n"
       "    Error: ssh: nothing answers on the device's 127.0.0.1:27117: is the\n"
       "    Network application running?\n"
       "\n"
       "So are a login or a request to forward that gets no answer within 10\n"
       "seconds, and a server that closes the connection during the handshake\n"
       "or the login, which is named as closing it before libssh's own words\n"
       "(sshd does after MaxAuthTries refused attempts, which an agent with\n"
       "many keys may reach, or after LoginGraceTime):\n"
       "\n"
       "    Error: ssh: root@192.168.1.1:22 closed the connection during the\n"
       "    login (attempted methods [none publickey]): Received\n"
       "    SSH_MSG_DISCONNECT: 2:Too many authentication failures\n"
       "\n"
       "Each request to the device's database (a find, each later batch, a\n"
       "ping, a listing) may wait 300 seconds for its answer, and the\n"
       "handshake that opens each connection to it 10 seconds. On a terminal,\n"
       "after 2 seconds without an answer a line on standard error says what\n"
       "is awaited (\"waiting for the device's database: find on ace.user,\n"
       "12 s\"); a request or a handshake that runs out of time fails with\n"
       "exit status 1 and says what waited and for how long, before the\n"
       "database library's own words. So does a connection that the database\n"
       "closes before it answers (\"the device's database closed the\n"
       "connection before answering the find on ace.user: ...\").\n",
       {}});
  // These lists are written out by hand, and their order matters because the text promises it as
  // the order of the offer. A name belongs either to the defaults or to the paragraph on what
  // ~/.ssh/config may add, not to both: diffie-hellman-group14-sha1 and ssh-rsa are in the second
  // group, which is why the Host example in the ~/.ssh/config passage puts a + before each. Moving
  // a name to the defaults would make that example and the sample error here pointless.
  section.passages.push_back(
      {"Algorithms",
       "lanscry offers what OpenSSH's client offers by default and libssh\n"
       "implements, in this order. Key exchange:\n"
       "\n"
       "    curve25519-sha256, curve25519-sha256@libssh.org,\n"
       "    ecdh-sha2-nistp256, ecdh-sha2-nistp384, ecdh-sha2-nistp521,\n"
       "    diffie-hellman-group-exchange-sha256, diffie-hellman-group16-sha512,\n"
       "    diffie-hellman-group18-sha512, diffie-hellman-group14-sha256\n"
       "\n"
       "Host keys, RSA keys only with SHA-2 signatures (ssh-rsa, signed with\n"
       "SHA-1, is left out, as OpenSSH leaves it out by default):\n"
       "\n"
       "    ssh-ed25519, ecdsa-sha2-nistp256, ecdsa-sha2-nistp384,\n"
       "    ecdsa-sha2-nistp521, rsa-sha2-512, rsa-sha2-256\n"
       "\n"
       "Ciphers:\n"
       "\n"
       "    aes128-gcm@openssh.com, aes256-gcm@openssh.com,\n"
       "    chacha20-poly1305@openssh.com, aes128-ctr, aes192-ctr, aes256-ctr\n"
       "\n"
       "MACs:\n"
       "\n"
       "    hmac-sha2-256-etm@openssh.com, hmac-sha2-512-etm@openssh.com,\n"
       "    hmac-sha1-etm@openssh.com, hmac-sha2-256, hmac-sha2-512, hmac-sha1\n"
       "\n"
       "~/.ssh/config may change each list (see ~/.ssh/config above) and add\n"
       "what else libssh implements: diffie-hellman-group14-sha1,\n"
       "diffie-hellman-group-exchange-sha1 and diffie-hellman-group1-sha1 for\n"
       "key exchange; ssh-rsa, sk-ssh-ed25519@openssh.com and\n"
       "sk-ecdsa-sha2-nistp256@openssh.com for host keys; aes256-cbc,\n"
       "aes192-cbc, aes128-cbc and 3des-cbc. A device that offers none of a\n"
       "kind is named with what it offers, and the line that allows the best\n"
       "of it for that device; where a line of the file left it out, that\n"
       "line and how to change it:\n"
       "\n"
       "    Error: ssh: the device at 192.168.1.1:22 offers only\n"
       "    diffie-hellman-group14-sha1 for key exchange, which lanscry leaves\n"
       "    out by default; to allow it for this device, add \"KexAlgorithms\n"
       "    +diffie-hellman-group14-sha1\" under \"Host 192.168.1.1\" in\n"
       "    ~/.ssh/config\n",
       {}});
  return section;
}

cli::Section Environment() {
  // From the outside in, the braces are the section, its list of passages, the one passage, and
  // that passage's definitions. The two empty strings are the passage's heading and text; they
  // cannot be dropped, since the members are filled by position. Each definition is itself a list
  // of terms followed by one meaning.
  return {"Environment",
          {{"",
            "",
            {
                {{"UDM_SSH_ADDRESS"},
                 "The device's address, [user@]host[:port], when --address is not given; "
                 "ignored when empty. Unset, 192.168.1.1 (user root, port 22)."},
                {{"UDM_SSH_PASSWORD"},
                 "The SSH password, when --password is not given; ignored when empty. See "
                 "AUTHENTICATION."},
                {{"UDM_SSH_KEEP"},
                 "A duration (90s, 15m, 1h30m): every command that logs in leaves its SSH "
                 "connection kept that long after its last use, for the commands that follow "
                 "(see lanscry-connect(1)); 0 keeps it until lanscry disconnect. Unset or "
                 "empty: nothing is kept unless lanscry connect asks."},
                {{"SSH_AUTH_SOCK"},
                 "The socket of a running SSH agent, whose keys are offered first when the "
                 "server accepts publickey."},
                {{"HOME"},
                 "The directory that holds .ssh: the SSH configuration, the known hosts and "
                 "the identity files. When it is unset or empty, the account's home "
                 "directory."},
                {{"XDG_RUNTIME_DIR"},
                 "Where the sockets of kept connections live, in lanscry/ below it; when "
                 "unset, or not an absolute path, ~/.lanscry/ holds them."},
                {{"LANSCRY_EAST_ASIAN_WIDTH"},
                 "1: characters of ambiguous width (some Greek, Cyrillic and box-drawing "
                 "characters) take two columns when tables are aligned; any other value: "
                 "one. Unset or empty: two in a Japanese, Chinese or Korean locale, one "
                 "otherwise. East Asian wide characters always take two."},
                {{"LC_ALL", "LC_CTYPE", "LANG"},
                 "The first of these that is set and not empty is the locale that "
                 "LANSCRY_EAST_ASIAN_WIDTH, when unset, goes by: one starting with ja, zh or "
                 "ko is East Asian."},
                {{"TMPDIR"},
                 "Where a result bound for standard output waits once it no longer fits in "
                 "32 MiB of memory, in a file that is removed when the command ends; /tmp "
                 "when unset or empty. A result bound for an --output file waits next to "
                 "that file instead."},
                {{"BASH_COMP_DEBUG_FILE"},
                 "A file to which the completion scripts, and lanscry answering them, "
                 "append what they do: for finding out why a completion misbehaves."},
            }}}};
}

// Two passages: the first is the list of paths, the second explains the syntax of .env. The list's
// first entry says "see below", so the syntax has to stay after it. The statement that the
// directory of sockets has mode 0700 and is refused when others may enter it is repeated in the
// Safety section of ConnectManual().
cli::Section Files() {
  // The text on .env speaks of escapes, so backslashes are doubled in the source: "\\n" prints as
  // a backslash and an n, while a single "\n" ends the line of the page. The sample password shows
  // what the quotes are for. By the rule on comments, an unquoted # would start one, and the value
  // would end after "my secret".
  return {
      "Files",
      {{"",
        "",
        {
            {{".env"}, "Read from the working directory when lanscry starts; see below."},
            {{"~/.ssh/config"}, "The Host entries that fill in the address; see AUTHENTICATION."},
            {{"~/.ssh/known_hosts"},
             "The host keys of the devices you trust; an unknown key accepted at the "
             "prompt is added to it."},
            {{"~/.ssh/id_ed25519", "~/.ssh/id_ecdsa", "~/.ssh/id_rsa"},
             "The identity files offered when the server accepts publickey, each with "
             "its .pub file, unless ~/.ssh/config names others."},
            {{"$XDG_RUNTIME_DIR/lanscry/", "~/.lanscry/"},
             "The sockets of kept connections (lanscry-connect(1)), one per login; the "
             "directory is made mode 0700, and refused when others may enter it."},
        }},
       {"The .env file",
        "Each line KEY=value (or KEY: value, or export KEY=value) sets the\n"
        "environment variable KEY, unless it is set already (empty counts as\n"
        "set): the environment always wins over the file. Blank lines and\n"
        "lines starting with # are skipped, and a # outside quotes starts a\n"
        "comment. A value in single quotes is taken as it is. In a value in\n"
        "double quotes, \\n and \\r stand for a line feed and a carriage\n"
        "return and a backslash keeps the character after it. In double\n"
        "quotes and unquoted, $NAME and ${NAME} stand for the value an\n"
        "earlier line of the file gave NAME (nothing when none did), and \\$\n"
        "for a dollar sign. A file with a line that has neither = nor :, or a\n"
        "line longer than 65535 bytes, is ignored as a whole.\n"
        "\n"
        "    # .env\n"
        "    UDM_SSH_ADDRESS=root@192.168.1.1\n"
        "    UDM_SSH_PASSWORD=\"my secret # with a hash\"\n"
        "\n"
        "Keep a file that holds a password readable by you alone (chmod 600\n"
        ".env).\n",
        {}}}};
}

// The three statuses stand as definitions, and the end by a signal follows as prose, because in
// that case the process returns no status of its own. A shell such as bash reports it as 128 plus
// the signal's number, 130 for SIGINT, so a script may see a value that the list does not have.
cli::Section ExitStatus() {
  // Other pages repeat parts of this table: PingManual() tells 255 from 1, and Sites(),
  // SeenWithin() and kDumpQueries each name status 1 for their own mistakes. A change to what a
  // status means has to reach them as well.
  return {"Exit status",
          {{"",
            "",
            {
                {{"0"}, "Success."},
                {{"1"},
                 "An error, named on standard error: a mistake on the command line (the "
                 "usage follows the message), an error of the database or of the query, a "
                 "result that could not be written, an unknown help topic."},
                {{"255"},
                 "The device could not be reached or logged in to, refused to forward to "
                 "its database, or the SSH connection was lost."},
            }},
           {"",
            "Ended by SIGINT, SIGTERM or SIGHUP, lanscry removes its temporary\n"
            "files, leaves an output file as it was and ends by that signal.\n",
            {}}}};
}

// The examples of lanscry(1), each a sentence and the command lines that go with it, kept as two
// strings so that prose and commands stay apart. One example can hold several commands, one a
// line, as the JSON Lines and completion entries do.
std::vector<cli::Example> RootExamples() {
  // In the query example 1765843200 is 20438 days of 86400 seconds, which is midnight UTC at the
  // start of 16 December 2025. The sort by -1 puts the newest first, so the limit of 20 keeps the
  // most recent ones. The single quotes keep the shell from expanding $gt and from taking the
  // double quotes away. "\\\n" prints a backslash at the end of the line, so the command can be
  // pasted as it stands.
  return {
      {"A first login: check that the database answers through the tunnel,\n"
       "after comparing the host key's fingerprint with the device's.\n",
       "lanscry -a root@192.168.1.1 ping\n"},
      {"The clients with a fixed IP address, as CSV:\n", "lanscry clients --fixed --render csv\n"},
      {"A whole collection, as indented JSON, into a file:\n",
       "lanscry dump ace device -o devices.json\n"},
      {"A table of the fields you choose:\n", "lanscry dump ace user name mac ip --table\n"},
      {"A query run on the device: the 20 clients seen most recently since\n"
       "16 December 2025, three fields of each:\n",
       "lanscry dump ace user --filter '{\"last_seen\": {\"$gt\": 1765843200}}' \\\n"
       "    --sort '{\"last_seen\": -1}' --limit 20 --fields name,mac,last_seen\n"},
      {"JSON Lines for scripts: one object a line.\n",
       "lanscry clients --render jsonl | jq -r .mac\n"
       "lanscry dump ace user --lines > users.jsonl\n"},
      {"TAB completion, where the package has not installed it: bash (with the\n"
       "bash-completion package), zsh (with compinit in ~/.zshrc) and fish.\n",
       "lanscry completion bash > /etc/bash_completion.d/lanscry\n"
       "lanscry completion zsh > \"${fpath[1]}/_lanscry\"\n"
       "lanscry completion fish > ~/.config/fish/completions/lanscry.fish\n"},
  };
}

// --- the commands' pages -----------------------------------------------------

constexpr const char* kTableNotes =
    "A field a record lacks shows as -. In the tables of --render table the\n"
    "headers are the field names in upper case and the columns are aligned\n"
    "by display width: East Asian wide characters take two columns (see\n"
    "LANSCRY_EAST_ASIAN_WIDTH in lanscry(1)).\n";

// Becomes the Queries section of DumpManual(). By the rule on whole numbers, 2147483647 is sent as
// a 32-bit integer, 2147483648 as a 64-bit one and 1.5 as a double. That keys keep the order typed
// matters most for --sort: {"a": 1, "b": 1} orders by a first and uses b to settle ties, and the
// reverse order is a different question. The JSON samples need \" for each quote, or the literal
// would end there.
constexpr const char* kDumpQueries =
    "dump runs the query on the device, which sends only what is asked for.\n"
    "\n"
    "--filter and --sort take a query and a sort document in MongoDB\n"
    "Extended JSON, canonical or relaxed ({\"$oid\": ...}, {\"$date\":\n"
    "\"2026-12-01T00:00:00Z\"}, {\"$numberLong\": \"...\"}), sent in the find as\n"
    "written, keys in the order typed. Whole numbers are 32-bit integers\n"
    "where they fit, else 64-bit; other numbers doubles.\n"
    "\n"
    "--limit N returns at most N documents (0: all), --skip N leaves out the\n"
    "first N, and --fields a,b,c asks for just those fields (_id only when\n"
    "named; a dotted name is a path into nested documents, as the server\n"
    "reads it). A table asks only for its columns.\n"
    "\n"
    "A value that cannot be read (not JSON, not an object, text after it, a\n"
    "negative or non-numeric count) is a mistake on the command line, named\n"
    "with its flag and place, with exit status 1 before any connection. An\n"
    "operator the server refuses is the server's error, exit status 1.\n"
    "Neither writes anything or touches an --output file.\n";

// Becomes the Output section of DumpManual(). An empty result looks different in each form:
// --lines writes nothing at all, --ejson without --lines writes [], and a script that parses the
// output has to expect the one it asked for. The 32 MiB limit is the same one the TMPDIR entry of
// Environment() gives, which also says where the temporary file goes.
constexpr const char* kDumpOutput =
    "Without --table, each document is written as JSON, in an indented\n"
    "array. --lines writes JSON Lines instead: one compact document a line,\n"
    "nothing at all for an empty result.\n"
    "\n"
    "--ejson writes Extended JSON v2, with or without --lines: lossless, with\n"
    "32- and 64-bit integers, doubles and decimals kept apart, dates, object\n"
    "ids, binary data, regular expressions, timestamps and min/max keys in\n"
    "their $ forms, and fields in stored order. Without --lines the result is\n"
    "an indented array, [] when empty. Text that is not UTF-8 becomes\n"
    "U+FFFD.\n"
    "\n"
    "With --table, the fields named after the collection are the columns;\n"
    "--render and --style then choose the table's form and look, as for\n"
    "clients. --lines, --ejson and --fields are for JSON documents and cannot\n"
    "go with --table; rows as JSON Lines are --render jsonl.\n"
    "\n"
    "A result of any size needs no more than a bounded amount of memory: up\n"
    "to 32 MiB waits in memory, the rest in a temporary file until the whole\n"
    "result is in.\n";

// What --columns, --seen-within and --raw do, for clients and for devices.

constexpr const char* kClientColumns =
    "--columns chooses the columns, in the order given: field names, or\n"
    "dotted paths into nested documents. A list that starts with + adds to\n"
    "the four defaults: --columns +last_seen,oui. Given again, --columns\n"
    "replaces the list, unless the new list starts with +. The fields listed\n"
    "under --columns are those the controller commonly keeps; any other can\n"
    "be named too. The device sends only the fields shown (site_id for the\n"
    "column site) and fixed_ip.\n";

// Both samples show one moment: 2026-12-17T21:04:05+01:00 is 20:04:05 UTC, and the tables for
// people leave out the seconds and the offset. The four field names are typed out here, while the
// listing learns which fields hold times from its RecordField list. A time field added to that
// list has to be added to this text by hand.
constexpr const char* kClientTimes =
    "In the tables for people (--render table, html and md), first_seen,\n"
    "last_seen, assoc_time and latest_assoc_time, which hold whole seconds\n"
    "since 1970, show as the local date and time, 2026-12-17 21:04, in this\n"
    "machine's time zone (TZ, else the system's). CSV writes them in ISO\n"
    "8601 with the offset from UTC, 2026-12-17T21:04:05+01:00, which\n"
    "spreadsheets read. JSON and JSON Lines keep the stored numbers, and\n"
    "--raw keeps them in every form. A value that is not a whole number of\n"
    "seconds shows as stored, and so does every other field.\n";

// The counterpart of kClientColumns, kept apart because devices are ordered by ip, which is
// therefore fetched whether shown or not. The rule on + follows ColumnListValue: --columns
// +model,uptime gives fixed_ip, name, hostname, mac, model, uptime; a later --columns name leaves
// name alone; and --columns +ip after that gives name, ip.
constexpr const char* kDeviceColumns =
    "--columns chooses the columns, in the order given: field names, or\n"
    "dotted paths into nested documents (config_network.ip). A list that\n"
    "starts with + adds to the four defaults: --columns +model,uptime. Given\n"
    "again, --columns replaces the list, unless the new list starts with +.\n"
    "The fields listed under --columns are those the controller commonly\n"
    "keeps; any other can be named too. The device sends only the fields\n"
    "shown (site_id for the column site) and ip.\n";

// Differs from kClientTimes by uptime, a duration rather than a moment. A stored uptime of 274320
// is 3 times 86400, 4 times 3600 and 12 times 60 seconds, so the tables show 3d 4h 12m while CSV
// writes 274320. The last sentence sends the reader to the section States by its title, so that
// title in DevicesManual() must keep its wording.
constexpr const char* kDeviceTimes =
    "In the tables for people (--render table, html and md), last_seen,\n"
    "which holds whole seconds since 1970, shows as the local date and time,\n"
    "2026-12-17 21:04, in this machine's time zone (TZ, else the system's),\n"
    "and uptime, whole seconds, as days, hours and minutes, 3d 4h 12m. CSV\n"
    "writes last_seen in ISO 8601 with the offset from UTC,\n"
    "2026-12-17T21:04:05+01:00, which spreadsheets read, and uptime in\n"
    "seconds. JSON and JSON Lines keep the stored numbers, and --raw keeps\n"
    "them in every form. A value that is not a whole number of seconds shows\n"
    "as stored, and so does every other field but state (see States).\n";

// "The numbers below" are the definitions that DevicesManual() puts into the same passage, so this
// text makes sense only together with DeviceStateDefinitions(). CSV sides with the tables for
// people here and shows words, whereas for uptime it keeps the plain number; JSON and JSON Lines
// keep the stored number in both cases.
constexpr const char* kDeviceStates =
    "In the tables for people (--render table, html and md) and in CSV, a\n"
    "device's state shows in words, as the controller's own pages name it.\n"
    "JSON and JSON Lines keep the stored number, and --raw keeps it in every\n"
    "form. The numbers below are those public descriptions of the\n"
    "controller's data agree on; any other number shows as state N (they\n"
    "differ from 9 on), a value that is no number as stored, and a missing\n"
    "one as -.\n";

// What --site and the column site do; records names what is listed,
// record one of them.
std::string Sites(std::string_view records, std::string_view record) {
  // The text is put together with +, which has no form for a string literal and a string_view, so
  // both names are first copied into std::string. The copies also mean that the result does not
  // depend on how long the caller's strings live.
  const std::string these(records);
  const std::string one(record);
  // With "clients" and "client" the first sentence reads "and clients lists the clients of every
  // site together". The plural thus serves as the command's name too, and has to be spelled like
  // it. The singular follows a fixed "a", so a word that needs "an" would not fit. The line breaks
  // are fixed as well: a much longer word would make its lines stick out beyond the others.
  return "A controller can hold several sites, and " + these + " lists the " + these +
         " of\n"
         "every site together. --site NAME keeps those of one site: NAME is the\n"
         "name the controller shows for the site (desc in the collection site of\n"
         "ace) or its short name (name, such as default), without regard to case.\n"
         "The device does the filtering, after one look-up of the sites: each\n"
         "record names its site by site_id. --site goes with every other flag: a\n" +
         one +
         " must pass them all.\n"
         "\n"
         "A NAME that is no site's is an error that lists the sites there are,\n"
         "each as the name shown and its short name in brackets:\n"
         "\n"
         "    Error: unknown site \"office\": the sites are Default (default),\n"
         "    Shop (x1y2z3)\n"
         "\n"
         "A NAME that several sites answer to is an error that names them. Either\n"
         "way the exit status is 1 and nothing is written: an --output file is\n"
         "left as it was.\n"
         "\n"
         "The column site (--columns +site) shows, for each record, the name the\n"
         "controller shows for its site (the short name when it has none), and -\n"
         "when site_id names no site.\n"
         "\n"
         "With a kept connection (lanscry-connect(1)), TAB after --site offers\n"
         "the names of the sites.\n";
}

// The grammar of DURATION and what "now" is; records names what is shown,
// between is a paragraph of its own to go between the two.
std::string SeenWithin(std::string_view records, std::string_view between) {
  // The text before between ends in an empty line and the text after it starts a paragraph, so
  // between is either empty or ends in "\n\n". As an example of the rule, 1h30m is 5400 seconds:
  // at 1765843200 the bound is 1765837800, and a record last seen in exactly that second is still
  // shown. With a device clock five minutes slow, a client active right now carries a time 300
  // seconds old, and --seen-within 1m leaves it out.
  return "--seen-within DURATION shows only the " + std::string(records) +
         " whose last_seen is at\n"
         "or after now less DURATION; the device does the filtering. A duration\n"
         "is a whole number and a unit, s (seconds), m (minutes), h (hours), d\n"
         "(days) or w (weeks): 90s, 15m, 1h, 7d, 2w. Units go together from the\n"
         "largest down, each once: 1h30m. 0 alone is no time at all. Anything\n"
         "else (empty, negative, a fraction, a missing or unknown unit) is a\n"
         "mistake on the command line, named with the flag, with exit status 1\n"
         "before any connection.\n"
         "\n" +
         std::string(between) +
         "Now is this machine's clock, while the device writes last_seen by its\n"
         "own: when the two differ, the answer is off by as much, and a device\n"
         "whose clock is far off gives a wrong one.\n";
}

}  // namespace

// Puts lanscry(1) together from the parts above and returns it by value, so each caller has a
// manual of its own to change or keep. The functions for the commands' pages work the same way:
// they start from an empty cli::Manual, fill in the parts the page has and leave the others empty.
cli::Manual RootManual() {
  cli::Manual manual;
  manual.description = kRootDescription;
  // The vector's order is the order of the sections. The titles are set inside each function, and
  // the description above relies on them when it says "see AUTHENTICATION" and "see FILES".
  manual.sections = {Authentication(), OpenSshDifferences(), Environment(), Files(), ExitStatus()};
  manual.examples = RootExamples();
  // Names pages of OpenSSH, which explain the files and forms that the login passages refer to.
  // The commands' manuals below set no seeAlso and name lanscry's own pages in their prose
  // instead, as in lanscry-connect(1).
  manual.seeAlso = {"ssh(1)", "ssh_config(5)", "ssh-keygen(1)"};
  return manual;
}

// The page of clients. It shares the table notes, SeenWithin() and Sites() with DevicesManual(),
// so an edit to one of those changes both pages. What is particular to clients is written here or
// in the kClient texts: the order by fixed_ip, the pair --fixed and --dynamic, and the four time
// fields.
cli::Manual ClientsManual() {
  cli::Manual manual;
  manual.description =
      "Shows the client devices the controller knows, the collection user of\n"
      "the database ace, as a table of fixed_ip, name, hostname and mac,\n"
      "ordered by IP address (fixed_ip, compared as numbers: 10.0.0.9 before\n"
      "10.0.0.10; records without the field last). The device sends only\n"
      "those fields.\n"
      "\n"
      "--fixed shows only the clients with a fixed IP address (use_fixedip\n"
      "true), --dynamic only the others; with both, --dynamic wins.\n"
      "\n" +
      std::string(kTableNotes);
  // Each section holds a single passage without a heading, since the section's title already names
  // the subject. The text of Columns speaks of "the fields listed under --columns"; that list is
  // not here but attached to the flag, where AddListingFlags() sets columns.values. The paragraph
  // handed to SeenWithin() ends in the empty line which that function needs before it goes on.
  manual.sections = {
      {"Columns", {{"", kClientColumns, {}}}},
      {"Times", {{"", kClientTimes, {}}}},
      {"Seen within",
       {{"",
         SeenWithin("clients", "It goes with --fixed and --dynamic: a client must pass both.\n\n"),
         {}}}},
      {"Sites", {{"", Sites("clients", "client"), {}}}},
  };
  // The examples have to stay command lines the program accepts. --columns +last_seen,oui shows
  // six columns, the four defaults and then these two, while --columns
  // name,mac,first_seen,last_seen shows just the four it names. --site shop finds the site Shop
  // because case does not count, and together with --seen-within 1d a client must meet both
  // conditions.
  manual.examples = {
      {"The clients with a fixed address, as CSV, into a file:\n",
       "lanscry clients --fixed --render csv -o fixed.csv\n"},
      {"The others, in a table with rounded corners:\n",
       "lanscry clients --dynamic --style rounded\n"},
      {"The clients seen in the last hour, with when and who made them:\n",
       "lanscry clients --seen-within 1h --columns +last_seen,oui\n"},
      {"When each client was first and last seen, as CSV:\n",
       "lanscry clients --columns name,mac,first_seen,last_seen --render csv\n"},
      {"The clients of the site Shop seen in the last day:\n",
       "lanscry clients --site shop --seen-within 1d --columns +last_seen\n"},
  };
  return manual;
}

// The page of devices, built like that of clients but with texts of its own for columns and times.
// Devices are ordered by another field, have a duration among their fields and carry a state,
// which gets a section that the clients' page lacks.
cli::Manual DevicesManual() {
  cli::Manual manual;
  // The rows are ordered by ip, which is not among the four default columns. A default table can
  // therefore look unordered when its fixed_ip cells are empty or differ from ip; --columns +ip
  // brings the deciding field into view.
  manual.description =
      "Shows the UniFi devices (access points, switches, gateways), the\n"
      "collection device of the database ace, as a table of fixed_ip, name,\n"
      "hostname and mac, ordered by their IP address (ip, compared as\n"
      "numbers; records without the field last). The device sends only those\n"
      "fields.\n"
      "\n" +
      std::string(kTableNotes);
  // States is the one section here with definitions, the numbers and their words, taken from
  // DeviceStateDefinitions() rather than typed into the page. SeenWithin() gets an empty paragraph
  // because this page has no --fixed or --dynamic to speak of, and its text then goes straight on
  // to the remark about clocks.
  manual.sections = {
      {"Columns", {{"", kDeviceColumns, {}}}},
      {"Times and durations", {{"", kDeviceTimes, {}}}},
      {"States", {{"", kDeviceStates, DeviceStateDefinitions()}}},
      {"Seen within", {{"", SeenWithin("devices", ""), {}}}},
      {"Sites", {{"", Sites("devices", "device"), {}}}},
  };
  // Several of these name ip outright, because a list without + replaces the defaults and ip is
  // not one of them anyway. config_network.type is a dotted path into a nested document. The
  // column site shows a name looked up through the record's site_id, so it can be asked for
  // although the record itself holds the id.
  manual.examples = {
      {"The devices in a table with rounded corners:\n", "lanscry devices --style rounded\n"},
      {"The same rows as one JSON array, for a script:\n",
       "lanscry devices --render json > devices.json\n"},
      {"Model, firmware, state and uptime of each device:\n",
       "lanscry devices --columns name,ip,model,version,state,uptime\n"},
      {"The devices heard from in the last ten minutes, and how each gets\n"
       "its address:\n",
       "lanscry devices --seen-within 10m --columns name,ip,config_network.type\n"},
      {"Every device with its site and state:\n", "lanscry devices --columns name,ip,site,state\n"},
  };
  return manual;
}

// The page of dump, which unlike the two listings takes any database and collection. It does not
// add kTableNotes, and for the looks of a table its Output section refers to clients.
cli::Manual DumpManual() {
  cli::Manual manual;
  manual.description =
      "Exports the documents of any collection of any database of the\n"
      "device: as JSON (an indented array, or JSON Lines), as lossless\n"
      "Extended JSON, or as a table of the fields you name. lanscry list shows\n"
      "the databases and their collections.\n";
  // Queries covers what is asked of the device and Output what is made of the answer. Mistakes in
  // the first kind of flag are found before any connection, so keeping them in a section of their
  // own also keeps that promise next to the flags it holds for.
  manual.sections = {
      {"Queries", {{"", kDumpQueries, {}}}},
      {"Output", {{"", kDumpOutput, {}}}},
  };
  // MongoDB's $gte compares a date with dates and a number with numbers. The statistics example
  // therefore filters on datetime with a $date; the same bound on the numeric field would be
  // 1797292800000, in milliseconds. For the same reason the last example wraps its 24 hexadecimal
  // digits in $oid: as a plain string they would not match an _id stored as an object id.
  manual.examples = {
      {"A whole collection as indented JSON:\n", "lanscry dump ace device\n"},
      {"Chosen fields of every client, as a CSV table:\n",
       "lanscry dump ace user name mac --table --render csv\n"},
      {"The first ten devices by firmware version, three fields of each:\n",
       "lanscry dump ace device --sort '{\"version\": 1}' --limit 10 \\\n"
       "    --fields name,version,ip\n"},
      {"Hourly statistics since a date, as JSON Lines. Their time is a\n"
       "number, milliseconds since 1970; datetime holds the same moment as\n"
       "a date:\n",
       "lanscry dump ace_stat stat_hourly --lines \\\n"
       "    --filter '{\"datetime\": {\"$gte\": {\"$date\": \"2026-12-15T00:00:00Z\"}}}'\n"},
      {"One document, exactly as stored:\n",
       "lanscry dump ace user --ejson canonical \\\n"
       "    --filter '{\"_id\": {\"$oid\": \"6577f0c2a1b2c3d4e5f60718\"}}'\n"},
  };
  return manual;
}

// The page of list has a description and examples and no sections, as the command's flags leave
// nothing that needs a section of its own here.
cli::Manual ListManual() {
  cli::Manual manual;
  // Megabytes here are millions of bytes, not 1048576, and are rounded down: a database of 1999999
  // bytes shows as 1, and one below 1000000 bytes as 0, which does not mean that it is empty.
  manual.description =
      "Shows every database of the device with its size on disk in megabytes\n"
      "(millions of bytes, rounded down) and, below each, its collections, as\n"
      "a tree whose root is the device's address as given.\n";
  manual.examples = {
      {"The databases in a tree of light lines:\n", "lanscry list --style light\n"},
      {"The same as a Markdown list:\n", "lanscry list --style md > databases.md\n"},
  };
  return manual;
}

// The page of ping. Its description is a short form of the passage on failures in
// Authentication(), and the statuses 255 and 1 must mean the same in both and in ExitStatus().
cli::Manual PingManual() {
  cli::Manual manual;
  manual.description =
      "Checks the whole way to the device's database: the SSH login, the\n"
      "forwarded port and the database's answer. Prints \"success\" when the\n"
      "database answers. Otherwise the error says where the way ends: exit\n"
      "status 255 when the device cannot be reached or logged in to, or\n"
      "refuses to forward to its database; 1 for an error of the database\n"
      "itself.\n";
  // The first example shows the full form of an address, user and port included, given with -a
  // before the command. The second relies on the exit status alone: "success" goes to /dev/null,
  // but an error is written to standard error and still appears.
  manual.examples = {
      {"Check the device at another address:\n", "lanscry -a admin@10.0.0.1:2222 ping\n"},
      {"In a script, quietly:\n", "if lanscry ping > /dev/null; then echo reachable; fi\n"},
  };
  return manual;
}

// The page of connect, which explains kept connections for the whole manual: the entries for
// UDM_SSH_KEEP and the socket directory in lanscry(1), and the remark on TAB in Sites(), all refer
// to lanscry-connect(1).
cli::Manual ConnectManual() {
  cli::Manual manual;
  // The commands in brackets are the same five that kRootDescription lists as asking the device
  // something; a new command of that kind belongs in both places. The 10 minutes are typed here
  // and not taken from the flag. 0 has a special meaning for --for and UDM_SSH_KEEP, no time
  // limit, whereas --seen-within 0 means no time at all.
  manual.description =
      "Logs in to the device as any command does (the same questions, host-key\n"
      "check, errors and exit statuses), then keeps that SSH connection in a\n"
      "process of its own, the keeper, and returns. Every command that asks\n"
      "the device (clients, devices, dump, list, ping) for the same login\n"
      "(user@host:port, after ~/.ssh/config) then goes through it: no login, no\n"
      "question, and on a long link one round trip for a question instead of\n"
      "eight. A command that finds no kept connection, or one that no longer\n"
      "works, logs in itself as it would without one.\n"
      "\n"
      "The keeper ends once no command has used it for the time --for gives\n"
      "(10 minutes unless told otherwise; 0 keeps it until lanscry\n"
      "disconnect), on lanscry disconnect, on SIGTERM, or when the device\n"
      "closes the connection. Running connect again while the connection is\n"
      "kept says so and keeps it for the time given from now on.\n"
      "\n"
      "Durations are a whole number and a unit: s (seconds), m (minutes),\n"
      "h (hours), d (days) or w (weeks), several adding up: 90s, 15m, 1h30m.\n"
      "\n"
      "Setting UDM_SSH_KEEP to a duration (in the environment or .env) makes\n"
      "every command that logs in leave its connection kept that long, as if\n"
      "lanscry connect had run first.\n";
  // The single section Safety, written out in place since no other page uses it. Its account of
  // the directory has to match the XDG_RUNTIME_DIR entry of Environment() and the sockets entry of
  // Files(). The quoted process title contains \" and runs over two lines of the page, though ps
  // shows it on one.
  manual.sections = {{"Safety",
                      {{"",
                        "The keeper listens on a socket in $XDG_RUNTIME_DIR/lanscry/, or\n"
                        "~/.lanscry/ where XDG_RUNTIME_DIR is not set, a directory made mode\n"
                        "0700. A directory or socket that another user owns, or that others may\n"
                        "enter, is refused and named, never used. The keeper serves only\n"
                        "processes of its own user (it asks the system who is at the other end\n"
                        "of each connection), and holds only the live SSH connection: no\n"
                        "password, passphrase or key is written anywhere, and the password a\n"
                        "command was given is blanked from the keeper's arguments and\n"
                        "environment, so ps shows only \"lanscry: keeping the connection to\n"
                        "user@host:port\".\n",
                        {}}}}};
  // The first example is four commands in one string, separated by "\n". The source breaks the
  // literal in the middle of "lanscry disconnect", and the space before the closing quote is what
  // keeps those two words apart. The second sets a variable instead of running lanscry, so it
  // works for the commands started later from that shell.
  manual.examples = {
      {"Keep the connection for a session of questions, then end it:\n",
       "lanscry connect\nlanscry clients\nlanscry dump ace device -t name ip\nlanscry "
       "disconnect\n"},
      {"Keep every login for five minutes after its last use:\n", "export UDM_SSH_KEEP=5m\n"},
  };
  return manual;
}

// The page of disconnect. That finding no connection is not an error lets a script end with this
// command without first asking whether a connection is still kept; the keeper may have ended on
// its own by then.
cli::Manual DisconnectManual() {
  cli::Manual manual;
  manual.description =
      "Ends the kept connection to the configured address (see lanscry\n"
      "connect), or every kept connection with --all, and says which it\n"
      "ended. Finding none is not an error.\n";
  manual.examples = {
      {"End them all:\n", "lanscry disconnect --all\n"},
  };
  return manual;
}

// Sets examples alone: this is the one manual here without a description, so a page generator has
// to cope with an empty one. The command writes to standard output, which is why the example
// redirects it into a file.
cli::Manual GenerateFigSpecManual() {
  cli::Manual manual;
  manual.examples = {
      {"Write the spec to a file:\n", "lanscry generate-fig-spec > lanscry.ts\n"},
  };
  return manual;
}

}  // namespace cmd
