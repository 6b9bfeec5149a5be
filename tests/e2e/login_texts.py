"""The error texts of a failed login, as README's "Logging in" section
words them, and the fingerprints they quote."""

import subprocess

NO_PASSWORD = "no password is set: give it with --password, UDM_SSH_PASSWORD or .env"
NO_KEY_ACCEPTED = "no key offered was accepted"

# ssh-keyscan's -t names and OpenSSH's display names of the key types.
SHORT_TYPE = {"ED25519": "ed25519", "ECDSA": "ecdsa", "RSA": "rsa"}


def fingerprint(public_key_file):
    """("ED25519", "SHA256:...") of a public key file, as ssh-keygen -l gives them."""
    line = subprocess.run(["ssh-keygen", "-l", "-E", "sha256", "-f", str(public_key_file)],
                          check=True, capture_output=True, text=True).stdout.split()
    return line[-1].strip("()"), line[1]


def known_hosts_name(host, port):
    return host if port == 22 else "[%s]:%d" % (host, port)


def endpoint(host, port):
    return ("[%s]:%d" if ":" in host else "%s:%d") % (host, port)


def refused(login, tried, next_step):
    return "ssh: %s refused the login (attempted methods [%s]); %s" % (login, " ".join(tried), next_step)


def accepted_but(accepted, required, failure=None):
    """The next step after the server took `accepted` ("a key", "the password
    from ...") as one step of several and still requires the methods in
    `required`; `failure` says why what was tried next failed."""
    text = "%s was accepted, but the server also requires [%s]" % (accepted, " ".join(required))
    return text if failure is None else text + ", and " + failure


def locked_key(key):
    return ("the key %s is encrypted and its passphrase could not be asked without a terminal; "
            "put the key in the agent with: ssh-add %s" % (key, key))


def unknown_key(host, port, key, known_hosts):
    kind, digest = key
    short = SHORT_TYPE[kind]
    keyscan = "ssh-keyscan -t %s%s %s >> %s" % (short, "" if port == 22 else " -p %d" % port, host,
                                               known_hosts)
    return ("ssh: the host key of %s is not known (%s key %s); if the device shows the same "
            "fingerprint (ssh-keygen -lf /etc/ssh/ssh_host_%s_key.pub on the device), record its "
            "key with: %s" % (endpoint(host, port), kind, digest, short, keyscan))


def changed_key(host, port, key, known_hosts, line):
    kind, digest = key
    return ("ssh: WARNING: the host key of %s has changed (now %s key %s): someone may be "
            "intercepting the connection, or the device was reset; the key on record is at %s:%d; "
            "if the change is expected, remove that entry with: ssh-keygen -R '%s' -f %s"
            % (endpoint(host, port), kind, digest, known_hosts, line, known_hosts_name(host, port),
               known_hosts))


def revoked_key(host, port, key, known_hosts, line):
    kind, digest = key
    return ("ssh: the host key of %s (%s key %s) is marked as revoked in %s:%d; refusing to connect"
            % (endpoint(host, port), kind, digest, known_hosts, line))


def refused_forwarding(remote, reason):
    return "ssh: the device refused to forward to %s: %s" % (remote, reason)


def nothing_answers(remote):
    return "ssh: nothing answers on the device's %s: is the Network application running?" % remote


# What a failed negotiation says each keyword's algorithms are for.
PURPOSE = {"KexAlgorithms": "key exchange", "HostKeyAlgorithms": "the host key",
           "Ciphers": "the cipher", "MACs": "the MAC"}


def _offers(server, offered, keyword):
    return "ssh: the device at %s offers only %s for %s, which " % (
        server, ", ".join(offered), PURPOSE[keyword])


def _allowed(offered, name):
    return "it" if len(offered) == 1 else name


def left_out_by_default(server, offered, keyword, name, host):
    """The device at server ("host:port") offers only `offered` of the
    keyword's kind, none of which lanscry offers by default: the line
    "<keyword> +<name>" under "Host <host>" allows `name`."""
    return (_offers(server, offered, keyword) + "lanscry leaves out by default; to allow %s for "
            'this device, add "%s +%s" under "Host %s" in ~/.ssh/config'
            % (_allowed(offered, name), keyword, name, host))


def left_out_by_line(server, offered, keyword, value, path, line, name, allowing, host=None):
    """As left_out_by_default, where the configuration's own line at
    path:line ("<keyword> <value>") decided: the line "<keyword> <allowing>"
    allows `name`, in its place, or, with `host` (the line's block serves
    other hosts too), under "Host <host>" ahead of it."""
    if host is None:
        change = 'change that line to "%s %s"' % (keyword, allowing)
    else:
        change = 'put "%s %s" under "Host %s" ahead of that line' % (keyword, allowing, host)
    return (_offers(server, offered, keyword) + '"%s %s" in %s line %d leaves out; to allow %s '
            "for this device, %s" % (keyword, value, path, line, _allowed(offered, name), change))


def unsupported_offer(server, offered, keyword):
    return _offers(server, offered, keyword) + "lanscry does not support"
