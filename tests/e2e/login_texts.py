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
