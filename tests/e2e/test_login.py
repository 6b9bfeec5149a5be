"""Logging in the ways SSH users do, against real servers: OpenSSH sshd in
several configurations and Dropbear (tests/e2e/ssh_servers.py), forwarding to
the sandbox database. Prompts are answered on a pseudo-terminal."""

import hashlib
import io
import os
import pathlib
import subprocess
import time

import pexpect
import pytest

import login_texts as texts
from conftest import BINARY, Outcome, run
from sandbox import USER, device, password, sandbox_env  # noqa: F401 (fixture)
from ssh_servers import (agent_add, dropbear_server, make_key, ssh_agent,  # noqa: F401
                         ssh_server, with_files_bound)

PROMPT_TIMEOUT = 30


@pytest.fixture
def home(tmp_path):
    path = tmp_path / "home"
    path.mkdir()
    return path


def login_env(server, home, **changes):
    """The sandbox environment pointed at server, with home as HOME and no
    agent unless a test adds one."""
    env = {k: v for k, v in sandbox_env().items() if k != "SSH_AUTH_SOCK"}
    env.update(HOME=str(home), UDM_SSH_ADDRESS=server.address())
    for name, value in changes.items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
    return env


def ping(server, home, *flags, **changes):
    return run("ping", *flags, env=login_env(server, home, **changes), cwd=str(home))


def assert_pinged(outcome):
    assert (outcome.status, outcome.out, outcome.err) == (0, "success\n", ""), outcome


def openssh(server, home, *options, config="/dev/null", destination=None):
    """OpenSSH's own attempt at the login lanscry makes, asking nobody
    (BatchMode), reading config and trusting only home's known_hosts: its exit
    status and verbose log lines. destination defaults to the server's user
    and address."""
    if destination is None:
        destination = ("-p", str(server.port), "%s@%s" % (USER, server.host))
    done = subprocess.run(
        ["ssh", *options, "-F", config, "-v", "-o", "BatchMode=yes",
         "-o", "UserKnownHostsFile=%s" % (home / ".ssh" / "known_hosts"),
         "-o", "StrictHostKeyChecking=yes", "-o", "IdentityAgent=none",
         "-o", "ConnectTimeout=10", *destination, "true"],
        env=dict(os.environ, HOME=str(home)), stdin=subprocess.DEVNULL, capture_output=True,
        text=True, timeout=30)
    return done.returncode, done.stderr.splitlines()


def key_of(server):
    """(display type, SHA256 fingerprint) of the server's host key."""
    path = server.state / "host_key.pub"
    path.write_text(server.host_keys()[0] + "\n")
    return texts.fingerprint(path)


# --- servers that take a password in different ways ----------------------------------------


@pytest.mark.parametrize("variant", ["password", "kbdint", "rsa-only", "ecdsa-only", "ipv6", "legacy"])
def test_password_login(device, ssh_server, home, variant):
    server = ssh_server(variant)
    server.write_known_hosts(home)
    assert_pinged(ping(server, home))


def test_dropbear(device, dropbear_server, home):
    dropbear_server.write_known_hosts(home)
    assert_pinged(ping(dropbear_server, home))


def test_keyboard_interactive_wrong_password(device, ssh_server, home):
    server = ssh_server("kbdint")
    server.write_known_hosts(home)
    outcome = ping(server, home, UDM_SSH_PASSWORD="wrong")
    want = texts.refused("%s@%s" % (USER, texts.endpoint(server.host, server.port)),
                         ["none", "keyboard-interactive"],
                         "the password from UDM_SSH_PASSWORD was not accepted")
    assert (outcome.status, outcome.out, outcome.err) == (255, "", "Error: %s\n" % want)


def test_ipv6_literal_in_logs(device, ssh_server, home):
    server = ssh_server("ipv6")
    server.write_known_hosts(home)
    outcome = ping(server, home, "--debug")
    assert outcome.status == 0, outcome
    assert "connected to [::1]:%d (1 of 2)\n" % server.port in outcome.err


def test_nothing_answers_on_the_database_port(device, ssh_server, home):
    server = ssh_server("no-database")
    server.write_known_hosts(home)
    outcome = ping(server, home)
    want = texts.nothing_answers("127.0.0.1:27117")
    assert (outcome.status, outcome.out, outcome.err) == (255, "", "Error: %s\n" % want)


def test_refused_forwarding(device, ssh_server, home):
    server = ssh_server("no-forwarding")
    server.write_known_hosts(home)
    outcome = ping(server, home)
    want = texts.refused_forwarding("127.0.0.1:27117", "administratively prohibited (open failed)")
    assert (outcome.status, outcome.out, outcome.err) == (255, "", "Error: %s\n" % want)


# --- logins the server ends, or never answers ---------------------------------------------------


@pytest.mark.parametrize("keys,tried", [
    # The password, sent first and refused.
    ([], ["password"]),
    # The first of two keys, refused: the second is never offered.
    (["ed25519", "ecdsa"], ["none", "publickey"]),
])
def test_login_the_server_ends_says_so_before_libsshs_words(device, ssh_server, home, keys, tried):
    server = ssh_server("impatient")
    server.write_known_hosts(home)
    for kind in keys:
        make_key(home / ".ssh", kind, name="id_" + kind)
    began = time.monotonic()
    outcome = ping(server, home, UDM_SSH_PASSWORD="wrong")
    waited = time.monotonic() - began
    want = ("ssh: %s@127.0.0.1:%d closed the connection during the login (attempted methods [%s]): "
            "Received SSH_MSG_DISCONNECT: 2:Too many authentication failures"
            % (USER, server.port, " ".join(tried)))
    assert (outcome.status, outcome.out, outcome.err) == (255, "", "Error: %s\n" % want), server.log()
    # Said when the server ends the connection, not when the login's 10 s
    # limit has passed (a wait on a closed connection).
    assert waited < 8, waited


def test_login_the_server_never_answers_names_the_limit(device, ssh_server, home):
    # The password request is refused at once (the server takes none);
    # keyboard-interactive then waits on the server's PAM stack.
    server = ssh_server("slow-login")
    server.write_known_hosts(home)
    outcome = ping(server, home)
    want = ("ssh: %s@127.0.0.1:%d did not answer the login within 10 s (attempted methods [none "
            "keyboard-interactive])" % (USER, server.port))
    assert (outcome.status, outcome.out, outcome.err) == (255, "", "Error: %s\n" % want), server.log()


# --- logins in two steps (sshd's AuthenticationMethods) ----------------------------------------

ENV_PASSWORD = "the password from UDM_SSH_PASSWORD"
TAKEN_IN_PARTS = texts.accepted_but(ENV_PASSWORD, ["publickey"], texts.NO_KEY_ACCEPTED)

TWO_STEPS = [
    # server, the key lanscry holds ("key": one the server knows, "agent": the
    # same in an agent, "other": one it does not know, None: none), the
    # password (None: none set), the attempted methods and the next step of
    # the refusal (None: logged in), the step the server logs as partial
    ("password+key", "key", "right", None, None, "password"),
    ("key+kbdint", "key", "right", None, None, "publickey"),
    ("key+kbdint", "agent", "right", None, None, "publickey"),
    ("kbdint+key", "key", "right", None, None, "keyboard-interactive/pam"),
    ("password+key", None, "right", ["password"], TAKEN_IN_PARTS, "password"),
    ("password+key", "other", "right", ["none", "password", "publickey"], TAKEN_IN_PARTS, "password"),
    ("kbdint+key", None, "right", ["none", "keyboard-interactive"], TAKEN_IN_PARTS,
     "keyboard-interactive/pam"),
    ("password+key", "key", "wrong", ["none", "password"],
     ENV_PASSWORD + " was not accepted", None),
    ("key+kbdint", "key", "wrong", ["none", "publickey", "keyboard-interactive"],
     texts.accepted_but("a key", ["keyboard-interactive"], ENV_PASSWORD + " was not accepted"),
     "publickey"),
    ("key+kbdint", "agent", None, ["none", "publickey", "keyboard-interactive"],
     texts.accepted_but("a key", ["keyboard-interactive"], texts.NO_PASSWORD), "publickey"),
]


@pytest.mark.parametrize("variant,key,secret,tried,step,partial", TWO_STEPS)
def test_two_step_login(device, ssh_server, home, tmp_path, variant, key, secret, tried, step,
                        partial):
    server = ssh_server(variant)
    server.write_known_hosts(home)
    changes = {"UDM_SSH_PASSWORD": {"right": password(), "wrong": "wrong", None: None}[secret]}
    with ssh_agent() as sock:
        if key in ("key", "other"):
            made = make_key(home / ".ssh", "ed25519", name="id_ed25519")
        elif key == "agent":
            made = make_key(tmp_path / "keys", "ed25519")
            agent_add(sock, made)
            changes["SSH_AUTH_SOCK"] = sock
        if key in ("key", "agent"):
            server.authorize(str(made) + ".pub")
        outcome = ping(server, home, **changes)
    if step is None:
        assert_pinged(outcome)
    else:
        want = texts.refused("%s@127.0.0.1:%d" % (USER, server.port), tried, step)
        assert (outcome.status, outcome.out, outcome.err) == (255, "", "Error: %s\n" % want)
    # What the message calls accepted, the server took as one step of two.
    partial_lines = [line for line in server.log().splitlines() if line.startswith("Partial ")]
    if partial is None:
        assert partial_lines == [], server.log()
    else:
        assert [line.split()[1] for line in partial_lines] == [partial], server.log()


# --- password or keyboard-interactive -----------------------------------------------------------


def test_password_before_keyboard_interactive(device, ssh_server, home):
    # The server offers both; its keyboard-interactive asks the password and
    # then a second question, which a password alone cannot answer.
    server = ssh_server("password+question")
    known_hosts = server.write_known_hosts(home)
    assert_pinged(ping(server, home))
    log = server.log()
    assert "Accepted password for %s from 127.0.0.1" % USER in log, log
    assert "keyboard-interactive" not in log, log
    # OpenSSH chooses otherwise: keyboard-interactive first, showing the
    # server's questions.
    ssh_log = home / "ssh.log"
    child = pexpect.spawn("ssh", ["-F", "/dev/null", "-v", "-E", str(ssh_log),
                                  "-o", "UserKnownHostsFile=%s" % known_hosts,
                                  "-o", "StrictHostKeyChecking=yes", "-o", "IdentityAgent=none",
                                  "-p", str(server.port), "%s@127.0.0.1" % USER, "true"],
                          env=dict(os.environ, HOME=str(home)), timeout=PROMPT_TIMEOUT,
                          encoding="utf-8")
    try:
        child.expect_exact("Password: ")
        child.sendline(password())
        child.expect_exact("STRESS Password: ")
    finally:
        child.close(force=True)
    methods = [line.split(": ")[-1] for line in ssh_log.read_text().splitlines()
               if line.startswith("debug1: Next authentication method: ")]
    assert methods == ["keyboard-interactive"], ssh_log.read_text()


def test_password_before_keyboard_interactive_after_the_probe(device, ssh_server, home):
    # With a key to offer (which this server takes no key for), the login
    # first asks the server which methods it takes, then chooses between the
    # two itself: password, as documented. Keyboard-interactive first would
    # log in as well, a round trip later: only the server's log tells.
    server = ssh_server("password+question")
    server.write_known_hosts(home)
    make_key(home / ".ssh", "ed25519", name="id_ed25519")
    assert_pinged(ping(server, home))
    log = server.log()
    assert "Accepted password for %s from 127.0.0.1" % USER in log, log
    assert "keyboard-interactive" not in log, log


# --- public keys ------------------------------------------------------------------------------


def test_identity_file(device, ssh_server, home):
    server = ssh_server("publickey")
    key = make_key(home / ".ssh", "ed25519", name="id_ed25519")
    server.authorize(str(key) + ".pub")
    server.write_known_hosts(home)
    assert_pinged(ping(server, home, UDM_SSH_PASSWORD=None))


def test_identity_file_without_its_public_half(device, ssh_server, home):
    server = ssh_server("publickey")
    key = make_key(home / ".ssh", "ecdsa", name="id_ecdsa")
    server.authorize(str(key) + ".pub")
    os.remove(str(key) + ".pub")
    server.write_known_hosts(home)
    assert_pinged(ping(server, home, UDM_SSH_PASSWORD=None))


def test_agent_keys(device, ssh_server, home, tmp_path):
    server = ssh_server("publickey")
    key = make_key(tmp_path / "keys", "ed25519", passphrase="agent only")
    server.authorize(str(key) + ".pub")
    server.write_known_hosts(home)
    with ssh_agent() as sock:
        agent_add(sock, key, passphrase="agent only")
        assert_pinged(ping(server, home, UDM_SSH_PASSWORD=None, SSH_AUTH_SOCK=sock))


@pytest.mark.parametrize("public_half,known,step", [
    (True, True, texts.locked_key("{key}")),
    # Without the public half nobody can tell whether the server knows the key.
    (False, True, texts.locked_key("{key}")),
    (True, False, "the server accepts only [publickey], and " + texts.NO_KEY_ACCEPTED),
])
def test_encrypted_key_without_a_terminal(device, ssh_server, home, public_half, known, step):
    server = ssh_server("publickey")
    key = make_key(home / ".ssh", "ed25519", passphrase="secret words", name="id_ed25519")
    if known:
        server.authorize(str(key) + ".pub")
    server.write_known_hosts(home)
    # OpenSSH asks the server too: it would take the key it knows.
    status, lines = openssh(server, home, "-i", str(key), "-o", "IdentitiesOnly=yes")
    assert status == 255
    assert any(line.startswith("debug1: Server accepts key: %s " % key) for line in lines) == known
    if not public_half:
        os.remove(str(key) + ".pub")
    outcome = ping(server, home, UDM_SSH_PASSWORD=None)
    want = texts.refused("%s@127.0.0.1:%d" % (USER, server.port), ["none", "publickey"],
                         step.format(key=key))
    assert (outcome.status, outcome.out, outcome.err) == (255, "", "Error: %s\n" % want)


def test_key_before_password(device, ssh_server, home):
    # The kbdint server takes keys too: a key that works means no password
    # is ever asked for.
    server = ssh_server("kbdint")
    key = make_key(home / ".ssh", "ed25519", name="id_ed25519")
    server.authorize(str(key) + ".pub")
    server.write_known_hosts(home)
    assert_pinged(ping(server, home, UDM_SSH_PASSWORD="wrong"))
    assert "Accepted publickey for %s" % USER in server.log()


# --- ~/.ssh/config ----------------------------------------------------------------------------


def write_config(home, text):
    (home / ".ssh").mkdir(exist_ok=True)
    (home / ".ssh" / "config").write_text(text)


def test_ssh_config_fills_in_what_the_address_leaves_out(device, ssh_server, home):
    server = ssh_server("password")
    server.write_known_hosts(home)
    write_config(home, "Host other\n  Port 1\nHost udm*\n  HostName 127.0.0.1\n  User %s\n"
                       "  Port %d\nHost *\n  User nobody\n" % (USER, server.port))
    assert_pinged(ping(server, home, UDM_SSH_ADDRESS="udm-lab"))
    # What the address gives wins.
    outcome = ping(server, home, UDM_SSH_ADDRESS="root@udm-lab")
    want = texts.refused("root@127.0.0.1:%d" % server.port, ["password"],
                         "the password from UDM_SSH_PASSWORD was not accepted")
    assert (outcome.status, outcome.out, outcome.err) == (255, "", "Error: %s\n" % want)
    outcome = ping(server, home, UDM_SSH_ADDRESS="udm-lab:1")
    assert outcome.err == "Error: ssh: cannot connect to 127.0.0.1:1: Connection refused\n"


def test_ssh_config_identity_file(device, ssh_server, home, tmp_path):
    server = ssh_server("publickey")
    key = make_key(tmp_path / "keys", "ed25519", name="udm_key")
    server.authorize(str(key) + ".pub")
    server.write_known_hosts(home)
    write_config(home, "Host udm\n  HostName 127.0.0.1\n  Port %d\n  IdentityFile %s\n"
                 % (server.port, key))
    assert_pinged(ping(server, home, UDM_SSH_ADDRESS="%s@udm" % USER, UDM_SSH_PASSWORD=None))


def test_unreadable_ssh_config(device, ssh_server, home):
    server = ssh_server("password")
    (home / ".ssh" / "config").mkdir(parents=True)
    outcome = ping(server, home)
    want = "ssh: cannot read ssh config %s: Is a directory" % (home / ".ssh" / "config")
    assert (outcome.status, outcome.out, outcome.err) == (255, "", "Error: %s\n" % want)


def test_quoted_values_are_read_as_ssh_reads_them(device, ssh_server, home):
    server = ssh_server("password")
    server.write_known_hosts(home)
    half = len(USER) // 2
    write_config(home, "Host 'udm lab' udm\n  HostName \"127.\"'0.0.1'\n  User '%s'\"%s\"\n"
                       "  Port '%d'\n" % (USER[:half], USER[half:], server.port))
    # ssh -G reads the file the same way...
    shown = subprocess.run(["ssh", "-G", "-F", str(home / ".ssh" / "config"), "udm"],
                           capture_output=True, text=True, timeout=30).stdout.splitlines()
    for line in ["hostname 127.0.0.1", "user %s" % USER, "port %d" % server.port]:
        assert line in shown
    # ...and lanscry logs in where it says.
    assert_pinged(ping(server, home, UDM_SSH_ADDRESS="udm"))


# --- algorithms from ~/.ssh/config, as ssh resolves them -------------------------------------

# What libssh 0.10 implements of each kind (no host certificates: it never
# offers them), and what lanscry offers where the configuration says nothing.
def in_namespace(argv, home, hostname):
    """argv where the account running the test has home as its home directory
    in the password database, and the host name is hostname."""
    uid = str(os.getuid())
    lines = []
    for line in pathlib.Path("/etc/passwd").read_text().splitlines():
        fields = line.split(":")
        if len(fields) == 7 and fields[2] == uid:
            fields[5] = str(home)
        lines.append(":".join(fields))
    passwd = home.parent / "passwd"
    passwd.write_text("\n".join(lines) + "\n")
    return with_files_bound([(passwd, "/etc/passwd")], argv, hostname=hostname)


def test_identity_file_tokens_expand_as_ssh_expands_them(device, ssh_server, home):
    server = ssh_server("publickey")
    server.write_known_hosts(home)
    local_host = "lab-pc.example.net"
    write_config(home, "Host udm-Lab\n  HostName 127.0.0.1\n  Port %d\n  User %s\n"
                       "  HostKeyAlias Udm-Key\n  IdentityFile '~/my keys/${KEY_DIR}/"
                       "k_%%%%_%%C_%%d_%%h_%%i_%%k_%%L_%%l_%%n_%%p_%%r_%%u'\n" % (server.port, USER))
    # ssh_config(5): %C is the SHA-1 of %l%h%p%r; %k the host key alias (in
    # lower case, as ssh looks it up); %n the host as typed; %u the local user.
    port = str(server.port)
    digest = hashlib.sha1((local_host + "127.0.0.1" + port + USER).encode()).hexdigest()
    local_user = subprocess.run(["id", "-un"], capture_output=True, text=True).stdout.strip()
    want = "%s/my keys/lab/k_%%_%s_%s_127.0.0.1_%d_udm-key_lab-pc_%s_udm-Lab_%s_%s_%s" % (
        home, digest, home, os.getuid(), local_host, port, USER, local_user)
    env = dict(login_env(server, home, UDM_SSH_ADDRESS="udm-Lab", UDM_SSH_PASSWORD=None),
               KEY_DIR="lab")
    # OpenSSH names the file it would offer...
    ssh = subprocess.run(
        in_namespace(["ssh", "-F", str(home / ".ssh" / "config"), "-v", "-o", "BatchMode=yes",
                      "-o", "IdentityAgent=none", "-o", "ConnectTimeout=10", "udm-Lab", "true"],
                     home, local_host),
        env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=30)
    offered = [line.split()[3:-2] for line in ssh.stderr.splitlines()
               if line.startswith("debug1: identity file ") and "-cert type" not in line]
    assert [" ".join(words) for words in offered] == [want], ssh.stderr
    # ...and lanscry logs in with the key found there.
    key = make_key(pathlib.Path(want).parent, "ed25519", name=pathlib.Path(want).name)
    server.authorize(str(key) + ".pub")
    outcome = Outcome(subprocess.run(in_namespace([BINARY, "ping"], home, local_host), env=env,
                                     cwd=str(home), stdin=subprocess.DEVNULL, capture_output=True,
                                     timeout=60))
    assert_pinged(outcome)
    assert "Accepted publickey for %s" % USER in server.log()


def test_identity_file_none_leaves_out_the_default_keys(device, ssh_server, home):
    server = ssh_server("publickey")
    key = make_key(home / ".ssh", "ed25519", name="id_ed25519")
    server.authorize(str(key) + ".pub")
    server.write_known_hosts(home)
    write_config(home, "Host udm\n  HostName 127.0.0.1\n  Port %d\n  User %s\n  IdentityFile none\n"
                 % (server.port, USER))
    # OpenSSH offers no file either.
    status, lines = openssh(server, home, config=str(home / ".ssh" / "config"),
                            destination=("udm",))
    assert status == 255 and not any(line.startswith("debug1: Will attempt key: ") for line in lines)
    outcome = ping(server, home, UDM_SSH_ADDRESS="udm", UDM_SSH_PASSWORD=None)
    want = texts.refused("%s@127.0.0.1:%d" % (USER, server.port), ["none"],
                         "the server accepts only [publickey], and no key offered was accepted")
    assert (outcome.status, outcome.out, outcome.err) == (255, "", "Error: %s\n" % want)


# --- known hosts read as OpenSSH writes them ----------------------------------------------------


def test_known_hosts_with_crlf_lines(device, ssh_server, home):
    server = ssh_server("password")
    path = server.write_known_hosts(home)
    pathlib.Path(path).write_bytes(pathlib.Path(path).read_bytes().replace(b"\n", b"\r\n"))
    assert_pinged(ping(server, home))


def test_revoked_key_beats_an_accepting_line(device, ssh_server, home):
    server = ssh_server("password")
    path = pathlib.Path(server.write_known_hosts(home))
    line = server.known_hosts_line()
    path.write_text("%s\n@revoked %s\n" % (line, line))
    outcome = ping(server, home)
    want = texts.revoked_key("127.0.0.1", server.port, key_of(server), str(path), 2)
    assert (outcome.status, outcome.out, outcome.err) == (255, "", "Error: %s\n" % want)


# --- a person at the terminal -------------------------------------------------------------------


def spawn(args, env, cwd):
    """lanscry on a pseudo-terminal (standard input, output and error)."""
    child = pexpect.spawn(BINARY, args, env=env, cwd=str(cwd), timeout=PROMPT_TIMEOUT,
                          encoding="utf-8")
    child.logfile_read = io.StringIO()  # everything the terminal showed
    return child


def finish(child):
    child.expect(pexpect.EOF)
    child.close()
    return child.exitstatus


def test_password_prompt(device, ssh_server, home):
    server = ssh_server("kbdint")
    server.write_known_hosts(home)
    child = spawn(["ping"], login_env(server, home, UDM_SSH_PASSWORD=None), home)
    child.expect_exact("%s@127.0.0.1's password: " % USER)
    child.sendline(password())
    child.expect_exact("success")
    assert finish(child) == 0
    # The secret was not echoed.
    assert password() not in child.logfile_read.getvalue()


def test_no_password_asked_of_a_server_that_takes_none(device, ssh_server, home):
    # With a person to ask, the server is asked first what it takes: a
    # password it would never look at is not asked for.
    server = ssh_server("publickey")
    server.write_known_hosts(home)
    child = spawn(["ping"], login_env(server, home, UDM_SSH_PASSWORD=None), home)
    assert finish(child) == 255
    want = texts.refused("%s@127.0.0.1:%d" % (USER, server.port), ["none"],
                         "the server accepts only [publickey], and no key offered was accepted")
    assert child.logfile_read.getvalue() == "Error: %s\r\n" % want


def test_prompts_never_reach_standard_output(device, ssh_server, home):
    server = ssh_server("password")
    server.write_known_hosts(home)
    out = home / "out.txt"
    env = login_env(server, home, UDM_SSH_PASSWORD=None)
    child = pexpect.spawn("/bin/bash", ["-c", '"$0" ping > "$1"', BINARY, str(out)], env=env,
                          cwd=str(home), timeout=PROMPT_TIMEOUT, encoding="utf-8")
    child.expect_exact("%s@127.0.0.1's password: " % USER)
    child.sendline(password())
    assert finish(child) == 0
    assert out.read_text() == "success\n"


def test_password_typed_after_the_servers_time_for_a_login(device, ssh_server, home):
    # The server gives a login 3 s; the password comes later, and the
    # server has closed the connection by then.
    server = ssh_server("impatient")
    server.write_known_hosts(home)
    child = spawn(["ping"], login_env(server, home, UDM_SSH_PASSWORD=None), home)
    prompt = "%s@127.0.0.1's password: " % USER
    child.expect_exact(prompt)
    time.sleep(4.5)
    child.sendline(password())
    assert finish(child) == 255
    want = ("ssh: %s@127.0.0.1:%d closed the connection during the login (attempted methods [none "
            "password]): Socket error: disconnected" % (USER, server.port))
    assert child.logfile_read.getvalue() == "%s\r\nError: %s\r\n" % (prompt, want), server.log()


def test_new_host_key_accepted_at_the_prompt(device, ssh_server, home):
    server = ssh_server("ecdsa-only")
    kind, digest = key_of(server)
    child = spawn(["ping"], login_env(server, home), home)
    child.expect_exact("The authenticity of host '[127.0.0.1]:%d' can't be established.\r\n"
                       "%s key fingerprint is %s.\r\n"
                       "Are you sure you want to continue connecting (yes/no)? "
                       % (server.port, kind, digest))
    child.sendline("maybe")
    child.expect_exact("Please type 'yes' or 'no': ")
    child.sendline("yes")
    child.expect_exact("Warning: Permanently added '[127.0.0.1]:%d' (%s) to the list of known hosts."
                       % (server.port, kind))
    child.expect_exact("success")
    assert finish(child) == 0
    ssh_dir = home / ".ssh"
    assert (ssh_dir / "known_hosts").read_text() == server.known_hosts_line() + "\n"
    assert ssh_dir.stat().st_mode & 0o777 == 0o700
    assert (ssh_dir / "known_hosts").stat().st_mode & 0o777 == 0o600
    # Recorded: the next command asks nothing.
    assert_pinged(ping(server, home))


def test_new_host_key_refused_at_the_prompt(device, ssh_server, home):
    server = ssh_server("password")
    child = spawn(["ping"], login_env(server, home), home)
    child.expect_exact("Are you sure you want to continue connecting (yes/no)? ")
    child.sendline("no")
    child.expect_exact("Error: ssh: host key verification failed: the host key of 127.0.0.1:%d "
                       "was not accepted" % server.port)
    assert finish(child) == 255
    assert not (home / ".ssh" / "known_hosts").exists()


def test_changed_host_key_is_never_offered(device, ssh_server, home):
    server = ssh_server("password")
    other = make_key(home / "other", "ed25519")
    kind, key = pathlib.Path(str(other) + ".pub").read_text().split()[:2]
    known = home / ".ssh" / "known_hosts"
    known.parent.mkdir()
    known.write_text("[127.0.0.1]:%d %s %s\n" % (server.port, kind, key))
    child = spawn(["ping"], login_env(server, home), home)
    child.expect(pexpect.EOF)
    child.close()
    assert child.exitstatus == 255
    assert "yes/no" not in child.before
    assert child.before.startswith("Error: ssh: WARNING: the host key of 127.0.0.1:%d has changed"
                                   % server.port)


def test_passphrase_prompt_for_an_encrypted_key(device, ssh_server, home):
    server = ssh_server("publickey")
    key = make_key(home / ".ssh", "ed25519", passphrase="secret words", name="id_ed25519")
    server.authorize(str(key) + ".pub")
    server.write_known_hosts(home)
    child = spawn(["ping"], login_env(server, home, UDM_SSH_PASSWORD=None), home)
    child.expect_exact("Enter passphrase for key '%s': " % key)
    child.sendline("secret words")
    child.expect_exact("success")
    assert finish(child) == 0
