#!/usr/bin/python3
"""dump benchmark: how fast `lanscry dump -o FILE` exports a large collection.

Loads COUNT (default 200,000) realistic client records (the shape of the
device's ace.user documents: object ids, MACs, addresses, names, counters,
timestamps as 64-bit integers, nested fingerprint maps) into the sandbox
database as bench.clients, then runs `lanscry dump -o <tmp>/out.json bench
clients` RUNS times (default 3) under /usr/bin/time -v and reports, per run,
the wall time, documents per second and the peak resident set size of the
lanscry process. The collection is dropped at the end.

Usage (a sandbox must be running; Release build recommended):
    cmake -S . -B build-data-release -DCMAKE_BUILD_TYPE=Release -DLANSCRY_TESTS=OFF
    cmake --build build-data-release -j2 --target lanscry
    SANDBOX_DIR=<state dir of the running sandbox> \
        /usr/bin/python3 bench/dump_bench.py build-data-release/src/lanscry [COUNT] [RUNS]

The time includes the whole path (SSH tunnel, the sandbox's Python wire
server encoding the batches, conversion, JSON writing, the file write); the
sandbox's batches are raised to 10,000 documents to keep round trips few.
"""

import os
import pathlib
import random
import re
import subprocess
import sys
import tempfile
import time

import bson
from bson.int64 import Int64
from bson.son import SON

REPO = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPO / "tests" / "e2e"))
from sandbox import client, sandbox_env  # noqa: E402

CHUNK = 10000
VENDORS = ["Apple", "Espressif", "Raspberry Pi Trading", "Intel Corporate", "Samsung",
           "Sonos", "Google", "Amazon Technologies", "Ubiquiti", "Xiaomi"]
WORDS = ["kitchen", "office", "living", "garage", "garden", "bedroom", "hall", "attic"]


def client_record(i, rng):
    mac = "%02x:%02x:%02x:%02x:%02x:%02x" % tuple(rng.randrange(256) for _ in range(6))
    ip = "10.%d.%d.%d" % (i // 65536 % 256, i // 256 % 256, i % 256)
    first_seen = 1650000000 + rng.randrange(10 ** 7)
    doc = SON([
        ("_id", bson.ObjectId()),
        ("mac", mac),
        ("site_id", bson.ObjectId("5f1e2d3c4b5a697887766550")),
        ("oui", rng.choice(VENDORS)),
        ("is_guest", rng.random() < 0.1),
        ("first_seen", first_seen),
        ("last_seen", Int64(first_seen + rng.randrange(10 ** 7))),
        ("is_wired", rng.random() < 0.4),
        ("name", "%s %s %d" % (rng.choice(WORDS), rng.choice(["tv", "phone", "plug", "cam"]), i)),
        ("hostname", "host-%06d" % i),
        ("noted", rng.random() < 0.5),
        ("network_id", bson.ObjectId("5f1e2d3c4b5a697887766551")),
        ("ip", ip),
        ("fingerprint", SON([("dev_cat", rng.randrange(50)), ("dev_family", rng.randrange(20)),
                             ("os_name", rng.randrange(30)), ("computed_engine", 1)])),
        ("tx_bytes", Int64(rng.randrange(10 ** 12))),
        ("rx_bytes", Int64(rng.randrange(10 ** 12))),
        ("uptime", rng.randrange(10 ** 6)),
        ("satisfaction", rng.random() * 100),
    ])
    if rng.random() < 0.3:
        doc["use_fixedip"] = True
        doc["fixed_ip"] = ip
    return doc


def load(dev, count):
    rng = random.Random(1)
    dev.drop("bench", "clients")
    for start in range(0, count, CHUNK):
        raw = b"".join(bson.encode(client_record(i, rng))
                       for i in range(start, min(count, start + CHUNK)))
        dev.load_fixture("bench", "clients", raw=raw, replace=start == 0)


def run_once(binary, workdir):
    out = workdir / "out.json"
    started = time.monotonic()
    completed = subprocess.run(["/usr/bin/time", "-v", binary, "dump", "-o", str(out),
                                "bench", "clients"],
                               env=sandbox_env(), cwd=workdir, capture_output=True, text=True)
    elapsed = time.monotonic() - started
    if completed.returncode != 0:
        raise SystemExit("dump failed: %s" % completed.stderr)
    rss_kb = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", completed.stderr).group(1))
    return elapsed, rss_kb, out.stat().st_size


def main(argv):
    if len(argv) < 2:
        raise SystemExit(__doc__)
    binary = str(pathlib.Path(argv[1]).resolve())
    count = int(argv[2]) if len(argv) > 2 else 200000
    runs = int(argv[3]) if len(argv) > 3 else 3
    dev = client.DeviceClient()
    started = time.monotonic()
    load(dev, count)
    print("loaded %d records in %.1f s" % (count, time.monotonic() - started))
    dev.configure(first_batch_size=CHUNK, batch_size=CHUNK)
    try:
        with tempfile.TemporaryDirectory(prefix="lanscry-bench-") as tmp:
            for run in range(1, runs + 1):
                elapsed, rss_kb, size = run_once(binary, pathlib.Path(tmp))
                print("run %d: %.2f s, %.0f documents/s, peak RSS %.1f MiB, output %.1f MB"
                      % (run, elapsed, count / elapsed, rss_kb / 1024, size / 1e6))
    finally:
        dev.configure(first_batch_size=101, batch_size=101)
        dev.drop("bench")


if __name__ == "__main__":
    main(sys.argv)
