#!/usr/bin/python3
"""The manual path that lanscry replaces: OpenSSH `ssh -L` plus a pymongo script.

    manual.py ping
    manual.py clients
    manual.py dump OUT DB COLL
    manual.py raw DB COLL          (prints "<bytes> <seconds>": tunnel throughput)

The SSH login comes from the sandbox environment (UDM_SSH_ADDRESS as
user@host:port, the password in SSHPASS for `sshpass -e`, known hosts under
$HOME/.ssh). The script starts `sshpass -e ssh -N -L`, waits until the
forwarded port accepts, runs the query with pymongo, prints what a user would
want to see, and stops ssh, waiting for it so that its CPU time counts in
this process's children.
"""

import ipaddress
import os
import signal
import socket
import subprocess
import sys
import time

import pymongo
from bson import json_util

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wire  # noqa: E402


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def open_tunnel(target_port=27117):
    user_host, port = os.environ["UDM_SSH_ADDRESS"].rsplit(":", 1)
    user, host = user_host.split("@", 1)
    local = free_port()
    known = os.path.join(os.environ["HOME"], ".ssh", "known_hosts")
    ssh = subprocess.Popen([
        "sshpass", "-e", "ssh", "-F", "/dev/null", "-N", "-p", port, "-l", user,
        "-o", "UserKnownHostsFile=" + known, "-o", "GlobalKnownHostsFile=/dev/null",
        "-o", "StrictHostKeyChecking=yes", "-o", "PreferredAuthentications=password",
        "-o", "ExitOnForwardFailure=yes",
        "-L", "127.0.0.1:%d:127.0.0.1:%d" % (local, target_port), host])
    # ssh binds the forwarded port only once logged in.
    while True:
        try:
            socket.create_connection(("127.0.0.1", local), timeout=5).close()
            return ssh, local
        except OSError:
            if ssh.poll() is not None:
                raise SystemExit("ssh -L failed with status %d" % ssh.returncode)
            time.sleep(0.002)


def close_tunnel(ssh):
    ssh.send_signal(signal.SIGTERM)  # sshpass passes it on to ssh and waits for it
    ssh.wait()


def sort_key(address):
    try:
        return (0, ipaddress.ip_address(address))
    except ValueError:
        return (1, address)


def main(argv):
    mode = argv[1]
    ssh, port = open_tunnel()
    try:
        if mode == "raw":
            size, seconds = wire.fetch_raw(port, argv[2], argv[3])
            print(size, seconds)
            return
        client = pymongo.MongoClient("127.0.0.1", port, directConnection=True)
        if mode == "ping":
            client.admin.command("ping")
            print("success")
        elif mode == "clients":
            rows = [[str(d.get(f, "")) for f in ("fixed_ip", "name", "hostname", "mac")]
                    for d in client.ace.user.find()]
            rows.sort(key=lambda r: sort_key(r[0]))
            widths = [max(len(r[i]) for r in rows) for i in range(4)] if rows else [0] * 4
            out = ["  ".join(c.ljust(w) for c, w in zip(r, widths)) for r in rows]
            sys.stdout.write("\n".join(out) + "\n")
        elif mode == "dump":
            docs = list(client[argv[3]][argv[4]].find())
            with open(argv[2], "w") as f:
                f.write(json_util.dumps(docs, json_options=json_util.RELAXED_JSON_OPTIONS,
                                        indent=2))
                f.write("\n")
        client.close()
    finally:
        close_tunnel(ssh)


if __name__ == "__main__":
    main(sys.argv)
