"""The algorithms a login offers, as ~/.ssh/config chooses them, against
servers that offer only some: devices whose SSH server offers only older
ones (key exchange, host key, cipher, MAC) and what lanscry tells the user
about them, and Dropbear's negotiation. Against real servers
(tests/e2e/ssh_servers.py). The lists as resolved and sent on the wire,
compared with `ssh -G`: test_algorithm_lists.py."""

import os
import subprocess

import pytest

import login_texts as texts
from sandbox import USER, device, password  # noqa: F401 (fixture)
from ssh_servers import dropbear_server, make_key, ssh_server  # noqa: F401
from test_login import assert_pinged, home, ping, write_config  # noqa: F401


def test_sha1_rsa_host_key_is_refused(device, ssh_server, home):
    server = ssh_server("sha1-rsa")
    server.write_known_hosts(home)
    outcome = ping(server, home)
    want = texts.left_out_by_default("127.0.0.1:%d" % server.port, ["ssh-rsa"], "HostKeyAlgorithms",
                                     "ssh-rsa", "127.0.0.1")
    assert (outcome.status, outcome.out, outcome.err) == (255, "", "Error: %s\n" % want)
    # The server itself works for a client that still takes SHA-1 signatures:
    # ssh logs in and runs the account's shell (nologin, status 1); a failed
    # connection would be status 255.
    ssh = subprocess.run(
        ["sshpass", "-e", "ssh", "-F", "/dev/null", "-o", "HostKeyAlgorithms=ssh-rsa",
         "-o", "UserKnownHostsFile=%s" % (home / ".ssh" / "known_hosts"),
         "-o", "StrictHostKeyChecking=yes", "-o", "PreferredAuthentications=password",
         "-p", str(server.port), "%s@127.0.0.1" % USER, "true"],
        env=dict(os.environ, SSHPASS=password()), stdin=subprocess.DEVNULL, capture_output=True,
        text=True, timeout=30)
    assert ssh.returncode == 1, ssh.stderr


def test_old_firmware_logs_in_once_its_algorithms_are_allowed(device, ssh_server, home):
    server = ssh_server("old-firmware")
    server.write_known_hosts(home)
    at = "127.0.0.1:%d" % server.port
    outcome = ping(server, home)
    want = texts.left_out_by_default(at, ["diffie-hellman-group14-sha1"], "KexAlgorithms",
                                     "diffie-hellman-group14-sha1", "127.0.0.1")
    assert (outcome.status, outcome.out, outcome.err) == (255, "", "Error: %s\n" % want)
    # The line it names lets the key exchange through; the host key comes next.
    kex_line = "Host 127.0.0.1\n  KexAlgorithms +diffie-hellman-group14-sha1\n"
    write_config(home, kex_line)
    outcome = ping(server, home)
    want = texts.left_out_by_default(at, ["ssh-rsa"], "HostKeyAlgorithms", "ssh-rsa", "127.0.0.1")
    assert (outcome.status, outcome.out, outcome.err) == (255, "", "Error: %s\n" % want)
    write_config(home, kex_line + "  HostKeyAlgorithms +ssh-rsa\n")
    assert_pinged(ping(server, home))


# The "legacy" server's only MAC is hmac-sha1 (with aes128-ctr, which needs
# one); the user's own line removed it.
OWN_REMOVAL = [
    # the configuration, what the error advises, the configuration that follows it
    ("Host 127.0.0.1\n  MACs -*sha1*\n",
     dict(value="-*sha1*", line=2, allowing="-*sha1*,!hmac-sha1"),
     "Host 127.0.0.1\n  MACs -*sha1*,!hmac-sha1\n"),
    ("Host 127.0.0.1\n  MACs -hmac-sha1,hmac-sha1-etm@openssh.com\n",
     dict(value="-hmac-sha1,hmac-sha1-etm@openssh.com", line=2,
          allowing="-hmac-sha1-etm@openssh.com"),
     "Host 127.0.0.1\n  MACs -hmac-sha1-etm@openssh.com\n"),
    # A line for every host stays; one for this host goes ahead of it.
    ("Host *\n  MACs -*sha1*\n",
     dict(value="-*sha1*", line=2, allowing="-*sha1*,!hmac-sha1", host="127.0.0.1"),
     "Host 127.0.0.1\n  MACs -*sha1*,!hmac-sha1\nHost *\n  MACs -*sha1*\n"),
]


@pytest.mark.parametrize("config,advice,followed", OWN_REMOVAL)
def test_algorithm_the_users_own_line_removed(device, ssh_server, home, config, advice, followed):
    server = ssh_server("legacy")
    server.write_known_hosts(home)
    write_config(home, config)
    outcome = ping(server, home)
    want = texts.left_out_by_line("127.0.0.1:%d" % server.port, ["hmac-sha1"], "MACs",
                                  path=home / ".ssh" / "config", name="hmac-sha1", **advice)
    assert (outcome.status, outcome.out, outcome.err) == (255, "", "Error: %s\n" % want)
    write_config(home, followed)
    assert_pinged(ping(server, home))


@pytest.mark.parametrize("keyword", ["PubkeyAcceptedAlgorithms", "PubkeyAcceptedKeyTypes"])
def test_signature_algorithms_of_the_users_keys(device, ssh_server, home, keyword):
    server = ssh_server("rsa-sha256-keys")
    key = make_key(home / ".ssh", "rsa", name="id_rsa")
    server.authorize(str(key) + ".pub")
    server.write_known_hosts(home)
    outcome = ping(server, home, UDM_SSH_PASSWORD=None)
    want = texts.refused("%s@127.0.0.1:%d" % (USER, server.port), ["none", "publickey"],
                         "the server accepts only [publickey], and " + texts.NO_KEY_ACCEPTED)
    assert (outcome.status, outcome.out, outcome.err) == (255, "", "Error: %s\n" % want)
    assert "signature algorithm rsa-sha2-512 not in PubkeyAcceptedAlgorithms" in server.log()
    # Without SHA-512 the key signs with SHA-256, which the server takes.
    write_config(home, "Host 127.0.0.1\n  %s -rsa-sha2-512\n" % keyword)
    assert_pinged(ping(server, home, UDM_SSH_PASSWORD=None))
    assert "Accepted publickey for %s" % USER in server.log()


def test_algorithm_names_libssh_lacks_are_passed_over(device, ssh_server, home):
    # ssh knows them all; libssh knows neither sntrup761x25519 nor umac.
    server = ssh_server("password")
    server.write_known_hosts(home)
    write_config(home, "Host 127.0.0.1\n"
                       "  KexAlgorithms sntrup761x25519-sha512@openssh.com,curve25519-sha256\n"
                       "  MACs +umac-128@openssh.com\n")
    assert_pinged(ping(server, home))


@pytest.mark.parametrize("line,value", [
    ("KexAlgorithms sntrup761x25519-sha512@openssh.com", "sntrup761x25519-sha512@openssh.com"),
    ("Ciphers -*", "-*"),
])
def test_algorithm_line_that_leaves_nothing(device, ssh_server, home, line, value):
    server = ssh_server("password")
    server.write_known_hosts(home)
    write_config(home, "# no algorithm left\nHost *\n  %s\n" % line)
    outcome = ping(server, home)
    want = 'ssh: %s line 3: %s "%s": leaves no algorithm that lanscry supports' % (
        home / ".ssh" / "config", line.split()[0], value)
    assert (outcome.status, outcome.out, outcome.err) == (255, "", "Error: %s\n" % want)
    assert "Accepted" not in server.log()


# Dropbear 2022.83 offers no AES-GCM and, of the MACs, hmac-sha1 and
# hmac-sha2-256; and diffie-hellman-group14-sha1 among its key exchanges.
DROPBEAR_LINES = [
    # lines under Host 127.0.0.1, what the error says (None: logs in), the lines that follow it
    (["KexAlgorithms diffie-hellman-group14-sha1"], None, None),
    (["Ciphers aes256-gcm@openssh.com"],
     dict(offered=["chacha20-poly1305@openssh.com", "aes128-ctr", "aes256-ctr"], keyword="Ciphers",
          value="aes256-gcm@openssh.com", line=2, name="chacha20-poly1305@openssh.com",
          allowing="aes256-gcm@openssh.com,chacha20-poly1305@openssh.com"),
     ["Ciphers aes256-gcm@openssh.com,chacha20-poly1305@openssh.com"]),
    # With a cipher that needs one, the MACs must meet.
    (["Ciphers aes256-ctr", "MACs hmac-sha2-512"],
     dict(offered=["hmac-sha1", "hmac-sha2-256"], keyword="MACs", value="hmac-sha2-512", line=3,
          name="hmac-sha2-256", allowing="hmac-sha2-512,hmac-sha2-256"),
     ["Ciphers aes256-ctr", "MACs hmac-sha2-512,hmac-sha2-256"]),
]


@pytest.mark.parametrize("lines,refusal,followed", DROPBEAR_LINES)
def test_dropbear_with_algorithm_lines(device, dropbear_server, home, lines, refusal, followed):
    dropbear_server.write_known_hosts(home)
    write_config(home, "Host 127.0.0.1\n" + "".join("  %s\n" % line for line in lines))
    outcome = ping(dropbear_server, home)
    if refusal is None:
        assert_pinged(outcome)
        return
    want = texts.left_out_by_line("127.0.0.1:%d" % dropbear_server.port,
                                  path=home / ".ssh" / "config", **refusal)
    assert (outcome.status, outcome.out, outcome.err) == (255, "", "Error: %s\n" % want)
    write_config(home, "Host 127.0.0.1\n" + "".join("  %s\n" % line for line in followed))
    assert_pinged(ping(dropbear_server, home))


