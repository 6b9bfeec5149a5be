#!/usr/bin/python3
"""The manual path that lanscry replaces: OpenSSH `ssh -L` plus a pymongo script.

    manual.py ping
    manual.py clients
    manual.py dump OUT DB COLL
    manual.py raw DB COLL          (prints "<bytes> <seconds>": tunnel throughput)
    manual.py session              (one connection asks what bench/session.py's commands ask)
    manual.py mongosh-clients      (the same with mongosh: bench/mongosh/*.js)
    manual.py mongosh-dump OUT DB COLL

The SSH login comes from the sandbox environment (UDM_SSH_ADDRESS as
user@host:port, the password in SSHPASS for `sshpass -e`, known hosts under
$HOME/.ssh). The script starts `sshpass -e ssh -N -L`, waits until the
forwarded port accepts, runs the query with pymongo (or mongosh, installed
by bench/install-mongosh), prints what a user would want to see, and stops
ssh, waiting for it so that its CPU time counts in this process's children.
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

BENCH = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, BENCH)
import wire  # noqa: E402

# Where bench/install-mongosh puts it.
MONGOSH_DIR = os.path.join(os.path.dirname(BENCH), "build-bench", "mongosh")
MONGOSH = os.path.join(MONGOSH_DIR, "node_modules", ".bin", "mongosh")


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


def run_mongosh(port, script, extra_env):
    """mongosh on the forwarded port running one of bench/mongosh's scripts.
    Its home (logs, history) is a directory of its own; it neither reports
    usage nor looks for updates, so it sends nothing beyond the tunnel."""
    home = os.path.join(MONGOSH_DIR, "home")
    os.makedirs(home, exist_ok=True)
    env = dict(os.environ, HOME=home, **extra_env)
    env["MONGOSH_GLOBAL_CONFIG_FILE_FOR_TESTING"] = os.path.join(BENCH, "mongosh", "config.json")
    env["MONGOSH_FORCE_DISABLE_TELEMETRY_FOR_TESTING"] = "1"
    subprocess.run([MONGOSH, "--quiet", "--norc", "mongodb://127.0.0.1:%d/?directConnection=true"
                    % port, os.path.join(BENCH, "mongosh", script)], env=env, check=True)


def print_docs(docs):
    sys.stdout.write(json_util.dumps(docs, json_options=json_util.RELAXED_JSON_OPTIONS, indent=2))
    sys.stdout.write("\n")


def print_rows(rows):
    for row in rows:
        sys.stdout.write("  ".join(str(c) for c in row) + "\n")


def session(client):
    """The questions of bench/session.py's eight commands, on one connection."""
    def devices():
        docs = sorted(client.ace.device.find({}, {f: 1 for f in
                                                  ("fixed_ip", "name", "hostname", "mac")}),
                      key=lambda d: sort_key(str(d.get("fixed_ip", ""))))
        print_rows([[d.get(f, "") for f in ("fixed_ip", "name", "hostname", "mac")]
                    for d in docs])

    client.admin.command("ping")
    print("success")
    for entry in client.list_databases():
        print(entry["name"], entry["sizeOnDisk"])
        for name in client[entry["name"]].list_collection_names():
            print("  " + name)
    devices()
    print_docs(list(client.ace.device.find()))
    print_docs(list(client.ace.user.find({}, {"name": 1, "mac": 1, "_id": 0}).limit(100)))
    print_rows([[d.get("name", ""), d.get("ip", "")]
                for d in client.ace.device.find({}, {"name": 1, "ip": 1})])
    client.admin.command("ping")
    print("success")
    devices()


def main(argv):
    mode = argv[1]
    ssh, port = open_tunnel()
    try:
        if mode == "mongosh-clients":
            run_mongosh(port, "clients.js", {})
            return
        if mode == "mongosh-dump":
            run_mongosh(port, "dump.js", {"LANSCRY_BENCH_OUT": argv[2], "LANSCRY_BENCH_DB": argv[3],
                                          "LANSCRY_BENCH_COLL": argv[4]})
            return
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
        elif mode == "session":
            session(client)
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
