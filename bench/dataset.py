"""Seeded, realistic device data for the benchmarks.

client_records(count, seed) and device_records(count, seed) return raw BSON
(concatenated documents) shaped like a controller's ace.user and ace.device
collections: object ids, MAC and IP addresses, names (a few non-ASCII),
counters, 64-bit byte counts, nested maps and lists. The same seed always
gives the same bytes, object ids included.

wide_client_records(count, seed) are client records as a controller holds
them once the clients have roamed for a while: the same fields, then their
wireless link, traffic counters and last associations, about a kilobyte
each.

Fields with a known share of the records, for queries that select a part:
`uptime` is uniform in [0, 1,000,000), so `uptime < 10,000` holds for 1% of
them.
"""

import random
import struct

import bson
from bson.int64 import Int64
from bson.son import SON

VENDORS = ["Apple", "Espressif Inc.", "Raspberry Pi Trading Ltd", "Intel Corporate",
           "Samsung Electronics Co.,Ltd", "Sonos, Inc.", "Google, Inc.", "Amazon Technologies Inc.",
           "Ubiquiti Inc", "Xiaomi Communications Co Ltd"]
ROOMS = ["kitchen", "office", "living room", "garage", "garden", "bedroom", "hall", "attic",
         "Küche", "会議室"]
KINDS = ["tv", "phone", "plug", "cam", "laptop", "speaker", "printer", "thermostat"]
SITE_ID = bson.ObjectId("5f1e2d3c4b5a697887766550")
NETWORK_ID = bson.ObjectId("5f1e2d3c4b5a697887766551")
USERGROUP_ID = bson.ObjectId("5f1e2d3c4b5a697887766552")


def _object_id(rng, seconds):
    return bson.ObjectId(struct.pack(">I", seconds) + bytes(rng.randrange(256) for _ in range(8)))


def _mac(rng):
    return "%02x:%02x:%02x:%02x:%02x:%02x" % tuple(rng.randrange(256) for _ in range(6))


def client_record(i, rng):
    first_seen = 1650000000 + rng.randrange(10 ** 7)
    ip = "10.%d.%d.%d" % (i // 65536 % 256, i // 256 % 256, i % 256)
    doc = SON([
        ("_id", _object_id(rng, first_seen)),
        ("mac", _mac(rng)),
        ("site_id", SITE_ID),
        ("oui", rng.choice(VENDORS)),
        ("is_guest", rng.random() < 0.1),
        ("first_seen", first_seen),
        ("last_seen", Int64(first_seen + rng.randrange(10 ** 7))),
        ("is_wired", rng.random() < 0.4),
    ])
    if rng.random() < 0.7:
        doc["name"] = "%s %s %d" % (rng.choice(ROOMS), rng.choice(KINDS), i)
    doc["hostname"] = "host-%06d" % i
    doc["noted"] = rng.random() < 0.5
    doc["usergroup_id"] = USERGROUP_ID
    doc["network_id"] = NETWORK_ID
    doc["ip"] = ip
    doc["fingerprint"] = SON([("dev_cat", rng.randrange(50)), ("dev_family", rng.randrange(20)),
                              ("dev_vendor", rng.randrange(500)), ("os_name", rng.randrange(30)),
                              ("computed_engine", 1)])
    doc["tx_bytes"] = Int64(rng.randrange(10 ** 12))
    doc["rx_bytes"] = Int64(rng.randrange(10 ** 12))
    doc["uptime"] = rng.randrange(10 ** 6)
    doc["satisfaction"] = round(rng.random() * 100, 2)
    if rng.random() < 0.3:
        doc["use_fixedip"] = True
        doc["fixed_ip"] = "192.168.%d.%d" % (i // 250 % 256, i % 250 + 2)
    return doc


ESSIDS = ["home", "home-iot", "guest", "office", "Büro"]
RADIOS = [("ng", "n"), ("na", "ac"), ("na", "ax"), ("6e", "be")]


def _association(rng, ends):
    return SON([("ap_mac", _mac(rng)), ("assoc_time", ends - rng.randrange(10 ** 5)),
                ("disassoc_time", ends), ("rssi", -rng.randrange(30, 90)),
                ("tx_bytes", Int64(rng.randrange(10 ** 10))),
                ("rx_bytes", Int64(rng.randrange(10 ** 10)))])


def wide_client_record(i, rng):
    doc = client_record(i, rng)
    radio, proto = rng.choice(RADIOS)
    doc["wifi"] = SON([("essid", rng.choice(ESSIDS)), ("bssid", _mac(rng)),
                       ("channel", rng.choice([1, 6, 11, 36, 44, 149])), ("radio", radio),
                       ("radio_proto", proto), ("signal", -rng.randrange(30, 90)),
                       ("noise", -rng.randrange(90, 100)), ("tx_rate", rng.randrange(10 ** 6)),
                       ("rx_rate", rng.randrange(10 ** 6)), ("ccq", rng.randrange(1000))])
    doc["stats"] = SON([(name, Int64(rng.randrange(10 ** 9))) for name in (
        "tx_packets", "rx_packets", "tx_retries", "wifi_tx_attempts", "wifi_tx_dropped",
        "tx_bytes_r", "rx_bytes_r", "bytes_r")])
    last = doc["last_seen"]
    doc["associations"] = [_association(rng, last - k * 10 ** 5) for k in range(2)]
    doc["note"] = "%s, %s" % (rng.choice(ROOMS), rng.choice(VENDORS))
    return doc


def device_record(i, rng):
    kind, model = rng.choice([("uap", "U6LR"), ("uap", "UAL6"), ("usw", "US24P250"),
                              ("usw", "USL8LP"), ("ugw", "UDMPRO")])
    ip = "192.168.1.%d" % (10 + i)
    doc = SON([
        ("_id", _object_id(rng, 1600000000 + i)),
        ("mac", _mac(rng)),
        ("ip", ip),
        ("model", model),
        ("type", kind),
        ("name", "%s-%02d" % (kind, i)),
        ("version", "6.5.%d.%d" % (rng.randrange(60), rng.randrange(15000))),
        ("adopted", True),
        ("site_id", SITE_ID),
        ("state", 1),
        ("uptime", rng.randrange(10 ** 7)),
        ("config_network", SON([("type", "dhcp"), ("ip", ip)])),
    ])
    if kind == "usw":
        doc["port_table"] = [SON([("port_idx", p + 1), ("name", "Port %d" % (p + 1)),
                                  ("up", rng.random() < 0.6), ("speed", rng.choice([100, 1000])),
                                  ("poe_enable", rng.random() < 0.3),
                                  ("tx_bytes", Int64(rng.randrange(10 ** 11)))])
                             for p in range(24 if model == "US24P250" else 8)]
    if i % 7 == 0:
        doc["fixed_ip"] = ip
    return doc


def _records(make, count, seed):
    rng = random.Random(seed)
    return [bson.encode(make(i, rng)) for i in range(count)]


def client_records(count, seed=1):
    """A list of `count` encoded client documents."""
    return _records(client_record, count, seed)


def wide_client_records(count, seed=1):
    """A list of `count` encoded wide client documents (about 1 KB each)."""
    return _records(wide_client_record, count, seed)


def device_records(count, seed=2):
    return _records(device_record, count, seed)
