"""The algorithm lists lanscry offers in its key exchange message, as
~/.ssh/config's lines choose them: resolved as OpenSSH's client resolves
them (compared with `ssh -G`), restricted to what libssh implements, and as
sent on the wire (read by a server that only listens, OfferCapture in
tests/e2e/ssh_servers.py). Logins against servers that offer only some
algorithms: test_algorithms.py."""

import os
import subprocess

import pytest

from conftest import run
from sandbox import sandbox_env
from ssh_servers import OfferCapture
from test_login import home, write_config  # noqa: F401 (fixture)


LIBSSH_NAMES = {
    "kexalgorithms": [
        "curve25519-sha256", "curve25519-sha256@libssh.org", "ecdh-sha2-nistp256",
        "ecdh-sha2-nistp384", "ecdh-sha2-nistp521", "diffie-hellman-group18-sha512",
        "diffie-hellman-group16-sha512", "diffie-hellman-group-exchange-sha256",
        "diffie-hellman-group14-sha256", "diffie-hellman-group14-sha1",
        "diffie-hellman-group-exchange-sha1", "diffie-hellman-group1-sha1"],
    "hostkeyalgorithms": [
        "ssh-ed25519", "ecdsa-sha2-nistp521", "ecdsa-sha2-nistp384", "ecdsa-sha2-nistp256",
        "sk-ssh-ed25519@openssh.com", "sk-ecdsa-sha2-nistp256@openssh.com", "rsa-sha2-512",
        "rsa-sha2-256", "ssh-rsa"],
    "ciphers": [
        "chacha20-poly1305@openssh.com", "aes256-gcm@openssh.com", "aes128-gcm@openssh.com",
        "aes256-ctr", "aes192-ctr", "aes128-ctr", "aes256-cbc", "aes192-cbc", "aes128-cbc",
        "3des-cbc"],
    "macs": [
        "hmac-sha2-256-etm@openssh.com", "hmac-sha2-512-etm@openssh.com",
        "hmac-sha1-etm@openssh.com", "hmac-sha2-256", "hmac-sha2-512", "hmac-sha1"],
}
LANSCRY_DEFAULTS = {
    "kexalgorithms": [
        "curve25519-sha256", "curve25519-sha256@libssh.org", "ecdh-sha2-nistp256",
        "ecdh-sha2-nistp384", "ecdh-sha2-nistp521", "diffie-hellman-group-exchange-sha256",
        "diffie-hellman-group16-sha512", "diffie-hellman-group18-sha512",
        "diffie-hellman-group14-sha256"],
    "hostkeyalgorithms": [
        "ssh-ed25519", "ecdsa-sha2-nistp256", "ecdsa-sha2-nistp384", "ecdsa-sha2-nistp521",
        "rsa-sha2-512", "rsa-sha2-256"],
    "ciphers": [
        "aes128-gcm@openssh.com", "aes256-gcm@openssh.com", "chacha20-poly1305@openssh.com",
        "aes128-ctr", "aes192-ctr", "aes256-ctr"],
    "macs": [
        "hmac-sha2-256-etm@openssh.com", "hmac-sha2-512-etm@openssh.com",
        "hmac-sha1-etm@openssh.com", "hmac-sha2-256", "hmac-sha2-512", "hmac-sha1"],
}
# The lists of the key exchange message each keyword decides.
OFFER_LISTS = {"kexalgorithms": ("kex",), "hostkeyalgorithms": ("host_key",),
               "ciphers": ("cipher_c2s", "cipher_s2c"), "macs": ("mac_c2s", "mac_s2c")}
# libssh's announcements of extensions in its key exchange list.
KEX_EXTENSIONS = ("ext-info-c", "kex-strict-c-v00@openssh.com")


def ssh_resolves(home, line=None):
    """ssh -G's lists for the alias udm, with `line` ("Keyword value")
    under Host udm: {keyword in lower case: [names]}."""
    config = home / "ssh-G-config"
    config.write_text("Host udm\n  HostName 127.0.0.1\n%s" % ("" if line is None else "  %s\n" % line))
    shown = subprocess.run(["ssh", "-G", "-F", str(config), "udm"], env=dict(os.environ, HOME=str(home)),
                           capture_output=True, text=True, timeout=30)
    assert shown.returncode == 0, shown.stderr
    lists = {}
    for keyword, _, value in (text.partition(" ") for text in shown.stdout.splitlines()):
        if keyword in OFFER_LISTS:
            lists[keyword] = value.split(",") if value else []
    return lists


def lanscry_offers(home, line=None):
    """What lanscry offers in its key exchange message, with `line` under
    Host udm in ~/.ssh/config: {keyword in lower case: [names]}, each list
    the same in both directions."""
    with OfferCapture() as capture:
        write_config(home, "Host udm\n  HostName 127.0.0.1\n  Port %d\n%s" % (
            capture.port, "" if line is None else "  %s\n" % line))
        env = {k: v for k, v in sandbox_env().items() if k != "SSH_AUTH_SOCK"}
        env.update(HOME=str(home), UDM_SSH_ADDRESS="udm")
        outcome = run("ping", env=env, cwd=str(home))
        offer = capture.offer()
    assert outcome.status == 255, outcome
    lists = {}
    for keyword, names in OFFER_LISTS.items():
        sides = [[n for n in offer[name] if n not in KEX_EXTENSIONS] for name in names]
        assert all(side == sides[0] for side in sides), sides
        lists[keyword] = sides[0]
    return lists


def restricted(names, keyword):
    return [n for n in names if n in LIBSSH_NAMES[keyword]]


def test_default_offer_is_ssh_defaults_that_libssh_implements(home):
    offered = lanscry_offers(home)
    assert offered == LANSCRY_DEFAULTS
    # OpenSSH's own, but for what libssh lacks and the security keys; the
    # ciphers in an order of lanscry's own (AES-GCM first).
    ssh_defaults = ssh_resolves(home)
    for keyword, names in offered.items():
        usable = [n for n in restricted(ssh_defaults[keyword], keyword) if not n.startswith("sk-")]
        if keyword == "ciphers":
            assert sorted(names) == sorted(usable)
        else:
            assert names == usable, keyword


def as_lanscry_resolves(home, keyword, value, ssh_list):
    """OpenSSH's resolution of "keyword value" (ssh_list), restricted to the
    names libssh implements, with lanscry's default where OpenSSH's default
    stood. A "+" or "^" list's own names are ssh's resolution of the list
    alone; a "-" list keeps of lanscry's default what ssh kept of its own."""
    key = keyword.lower()
    default = LANSCRY_DEFAULTS[key]
    if value[0] == "-":
        return [name for name in default if name in ssh_list]
    if value[0] in "+^":
        ssh_default = ssh_resolves(home)[key]
        names = ssh_resolves(home, "%s %s" % (keyword, value[1:]))[key]
        # ssh puts them after its default, or before it.
        rest = [name for name in ssh_default if name not in names]
        assert ssh_list == (ssh_default + [n for n in names if n not in ssh_default]
                            if value[0] == "+" else names + rest), ssh_list
        names = restricted(names, key)
        if value[0] == "+":
            return default + [name for name in names if name not in default]
        return names + [name for name in default if name not in names]
    return restricted(ssh_list, key)


ALGORITHM_LINES = [
    ("KexAlgorithms", "+diffie-hellman-group14-sha1,diffie-hellman-group1-sha1"),
    ("KexAlgorithms", "-*sha256*,!curve25519-sha256"),
    ("KexAlgorithms", "^diffie-hellman-group14-sha1,ecdh-sha2-nistp521"),
    ("KexAlgorithms", "sntrup761x25519-sha512@openssh.com,diffie-hellman-group14-sha1,"
                      "curve25519-sha256,diffie-hellman-group14-sha1"),
    ("HostKeyAlgorithms", "+ssh-rsa*"),
    ("HostKeyAlgorithms", "ssh-ed25519*,ssh-rsa,ssh-dss"),
    ("HostKeyAlgorithms", "-ecdsa*,rsa-sha2-512"),
    ("HostKeyAlgorithms", "^rsa-sha2-256,ssh-rsa"),
    ("Ciphers", "^aes128-cbc,aes256-ctr"),
    ("Ciphers", "-aes128*"),
    ("Ciphers", "aes256-ctr,aes128-cbc,aes256-ctr"),
    ("Ciphers", "+3des-cbc,aes256-cbc"),
    ("MACs", "+hmac-md5,hmac-sha1"),
    ("MACs", "-*-etm@openssh.com"),
    ("MACs", "umac-128@openssh.com,hmac-sha2-512"),
]


@pytest.mark.parametrize("keyword,value", ALGORITHM_LINES)
def test_algorithm_lists_resolve_as_ssh_resolves_them(home, keyword, value):
    line = "%s %s" % (keyword, value)
    ssh_list = ssh_resolves(home, line)[keyword.lower()]
    want = as_lanscry_resolves(home, keyword, value, ssh_list)
    offered = lanscry_offers(home, line)
    assert offered[keyword.lower()] == want, (ssh_list, offered)
    # The other kinds keep their defaults.
    assert {k: v for k, v in offered.items() if k != keyword.lower()} == {
        k: v for k, v in LANSCRY_DEFAULTS.items() if k != keyword.lower()}
