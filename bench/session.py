"""A session of questions, the way an admin asks them: eight commands in a
row, each on its own (a login each), with a kept connection (UDM_SSH_KEEP,
the first login included), and the manual way (one `ssh -L` and one
pymongo connection asking the same eight), through a proxy that stands for
a link of a given round trip (tests/e2e/delay_proxy.py)."""

import os
import pathlib
import statistics
import subprocess
import sys
import time

BENCH = pathlib.Path(__file__).resolve().parent
REPO = BENCH.parent
sys.path.insert(0, str(REPO / "tests" / "e2e"))
from delay_proxy import DelayProxy  # noqa: E402

# What the manual script (manual.py session) asks too, in this order.
COMMANDS = [
    ["ping"],
    ["list"],
    ["devices"],
    ["dump", "ace", "device"],
    ["dump", "ace", "user", "--fields", "name,mac", "--limit", "100"],
    ["dump", "ace", "device", "-t", "name", "ip"],
    ["ping"],
    ["devices"],
]
# One-way delays: round trips of 2 ms, 40 ms and 150 ms.
ONE_WAY_S = [0.001, 0.020, 0.075]
# Goals: the kept session's time against the manual session's, per round trip.
GOALS = {0.001: 0.6, 0.020: 0.8, 0.075: 0.8}


def proxied_env(env, proxy, tmp):
    """env pointed at the proxy: its port in the address and in a known_hosts
    of its own, and a runtime directory of its own for kept connections."""
    user_host, port = env["UDM_SSH_ADDRESS"].rsplit(":", 1)
    known = (pathlib.Path(env["HOME"]) / ".ssh" / "known_hosts").read_text()
    home = tmp / ("home-%d" % proxy.port)
    (home / ".ssh").mkdir(parents=True, exist_ok=True)
    (home / ".ssh" / "known_hosts").write_text(known.replace("]:%s " % port,
                                                             "]:%d " % proxy.port))
    runtime = tmp / ("runtime-%d" % proxy.port)
    runtime.mkdir(mode=0o700, exist_ok=True)
    return dict(env, HOME=str(home), UDM_SSH_ADDRESS="%s:%d" % (user_host, proxy.port),
                XDG_RUNTIME_DIR=str(runtime))


def run_all(lanscry, env):
    started = time.monotonic()
    for args in COMMANDS:
        subprocess.run([lanscry, *args], env=env, check=True, stdout=subprocess.DEVNULL)
    return time.monotonic() - started


def disconnect(lanscry, env):
    subprocess.run([lanscry, "disconnect"], env=env, check=True, stderr=subprocess.DEVNULL)


def manual_session(env):
    started = time.monotonic()
    subprocess.run(["/usr/bin/python3", str(BENCH / "manual.py"), "session"], env=env,
                   check=True, stdout=subprocess.DEVNULL)
    return time.monotonic() - started


def kept_round_trips(lanscry, env, proxy):
    """The round trips each command of a kept session takes: bursts of the
    keeper's writes to the proxy while the command runs (the first command
    includes the login)."""
    counts = []
    kept = dict(env, UDM_SSH_KEEP="10m")
    for args in COMMANDS:
        before = len(proxy.client_write_times())
        subprocess.run([lanscry, *args], env=kept, check=True, stdout=subprocess.DEVNULL)
        writes = proxy.client_write_times()[before:]
        bursts = 0
        last = None
        for t in writes:
            if last is None or t - last >= proxy.one_way:
                bursts += 1
            last = t
        counts.append(bursts)
        # What the keeper does for later commands (a spare channel) is not
        # this command's.
        time.sleep(4 * proxy.one_way + 0.2)
    disconnect(lanscry, kept)
    return counts


def measure(lanscry, env, runs, log):
    """Per one-way delay: the median of runs sessions each way, and the
    round trips of each kept command on the longest link."""
    import tempfile
    out = {"commands": [" ".join(c) for c in COMMANDS], "links": []}
    port = int(env["UDM_SSH_ADDRESS"].rsplit(":", 1)[1])
    with tempfile.TemporaryDirectory(prefix="lanscry-session-") as tmp:
        tmp = pathlib.Path(tmp)
        for one_way in ONE_WAY_S:
            samples = {"each logs in": [], "kept": [], "manual": []}
            with DelayProxy(("127.0.0.1", port), one_way) as proxy:
                proxied = proxied_env(env, proxy, tmp)
                kept = dict(proxied, UDM_SSH_KEEP="10m")
                for run in range(runs):
                    samples["manual"].append(manual_session(proxied))
                    samples["each logs in"].append(run_all(lanscry, proxied))
                    samples["kept"].append(run_all(lanscry, kept))
                    disconnect(lanscry, kept)
                    log("session, %.0f ms round trip, run %d/%d: %s" % (
                        2000 * one_way, run + 1, runs,
                        ", ".join("%s %.2f s" % (k, v[-1]) for k, v in samples.items())))
                link = {"one_way_s": one_way,
                        "median_s": {k: statistics.median(v) for k, v in samples.items()},
                        "samples_s": samples}
                if one_way == ONE_WAY_S[-1]:
                    link["kept_round_trips"] = kept_round_trips(lanscry, proxied, proxy)
                    log("kept session round trips: %s" % link["kept_round_trips"])
                out["links"].append(link)
    return out


def rows(r, goal):
    result = []
    for link in r["links"]:
        m = link["median_s"]
        ratio = m["kept"] / m["manual"]
        target = GOALS[link["one_way_s"]]
        result.append((
            "8-command session, %.0f ms round trip: `UDM_SSH_KEEP` (first login included)"
            % (2000 * link["one_way_s"]),
            "%.2f s (each logging in: %.2f s)" % (m["kept"], m["each logs in"]),
            "%.2f s (ssh -L + one pymongo connection)" % m["manual"],
            "%.2f× manual (each logging in: %.2f×)" % (ratio, m["each logs in"] / m["manual"]),
            goal(ratio <= target)))
        if "kept_round_trips" in link:
            counts = link["kept_round_trips"]
            result.append((
                "round trips of each kept command, %.0f ms link" % (2000 * link["one_way_s"]),
                " / ".join(str(c) for c in counts),
                "; ".join(r["commands"]), "", ""))
    return result
