"""clients and devices with --columns, --seen-within and --raw against the
sandbox device, whose query engine runs the filters and projections; and
the commands of README's "Common questions", each run exactly as written
there. Expected texts are written by hand from the rules of the tables;
only the local times of records seen "now" are worked out here, from the
rule (the local date and time to the minute in the zone TZ names)."""

import datetime
import pathlib
import shlex
import subprocess
import tempfile
import time

import pytest
from bson.int64 import Int64
from bson.objectid import ObjectId
from bson.son import SON

from conftest import BINARY, Outcome
from sandbox import REPO, device, sandbox_env  # noqa: F401 (fixture)

# An hour and a half ahead of UTC: a time shown in UTC, or with the wrong
# offset, shows.
ZONE = "<+0130>-1:30"
OFFSET = datetime.timezone(datetime.timedelta(hours=1, minutes=30))


@pytest.fixture
def workdir():
    with tempfile.TemporaryDirectory(prefix="lanscry-columns-") as path:
        yield pathlib.Path(path)


def lanscry(workdir, *args):
    env = dict(sandbox_env(), TZ=ZONE)
    completed = subprocess.run([BINARY, *args], env=env, cwd=workdir, stdin=subprocess.DEVNULL,
                               capture_output=True, timeout=60)
    return Outcome(completed)


def local_minute(seconds):
    return datetime.datetime.fromtimestamp(seconds, OFFSET).strftime("%Y-%m-%d %H:%M")


def readme_questions():
    """The commands of README's "Common questions", one a line, comments
    left out."""
    text = (REPO / "README.md").read_text(encoding="utf-8")
    section = text.split("\n### Common questions\n", 1)[1]
    block = section.split("```sh\n", 1)[1].split("```\n", 1)[0]
    return [line for line in block.splitlines() if line and not line.startswith("#")]


def test_readme_has_five_questions_of_one_command_each():
    commands = readme_questions()
    assert len(commands) == 5
    for command in commands:
        words = shlex.split(command)
        assert words[0] == "lanscry" and "|" not in words and ";" not in words, command


def run_question(workdir, index):
    words = shlex.split(readme_questions()[index])
    return lanscry(workdir, *words[1:])


def test_clients_seen_in_the_last_hour_with_their_vendor(device, workdir):
    now = int(time.time())
    device.load_fixture("ace", "user", [
        {"_id": 1, "fixed_ip": "192.168.1.20", "name": "tv", "hostname": "tv-living", "mac": "m1",
         "oui": "Sonos", "last_seen": now - 600},
        {"_id": 2, "fixed_ip": "192.168.1.3", "name": "nas", "mac": "m2", "oui": "Synology",
         "last_seen": Int64(now - 3000)},
        # An hour and more ago, a text, or never: left out on the device.
        {"_id": 3, "name": "phone", "mac": "m3", "oui": "Apple", "last_seen": now - 3700},
        {"_id": 4, "name": "odd", "mac": "m4", "last_seen": "yesterday"},
        {"_id": 5, "name": "new", "mac": "m5"},
    ])
    outcome = run_question(workdir, 0)
    recent, older = local_minute(now - 600), local_minute(now - 3000)
    assert (outcome.status, outcome.err) == (0, "")
    assert outcome.out == (
        "+--------------+------+-----------+-----+------------------+----------+\n"
        "| FIXED_IP     | NAME | HOSTNAME  | MAC |        LAST_SEEN | OUI      |\n"
        "+--------------+------+-----------+-----+------------------+----------+\n"
        "| 192.168.1.3  | nas  | -         | m2  | " + older + " | Synology |\n"
        "| 192.168.1.20 | tv   | tv-living | m1  | " + recent + " | Sonos    |\n"
        "+--------------+------+-----------+-----+------------------+----------+\n")
    find = device.recorded_finds()[-1]
    # The device did the filtering, from this machine's clock an hour back.
    prefix = '{"last_seen": {"$gte": {"$numberLong": "'
    assert find["filterJson"].startswith(prefix) and find["filterJson"].endswith('"}}}')
    cutoff = int(find["filterJson"][len(prefix):-4])
    assert now - 3600 <= cutoff <= int(time.time()) - 3600
    assert list(find["command"]["projection"].items()) == [
        ("fixed_ip", 1), ("name", 1), ("hostname", 1), ("mac", 1), ("last_seen", 1), ("oui", 1),
        ("_id", 0)]


def test_devices_with_model_firmware_state_and_uptime(device, workdir):
    device.load_fixture("ace", "device", [
        {"_id": 1, "ip": "10.0.0.2", "name": "ap", "model": "U6LR", "version": "6.6.77",
         "state": 1, "uptime": 274351},
        {"_id": 2, "ip": "10.0.0.1", "name": "gw", "model": "UDM", "version": "3.2.12",
         "state": 1, "uptime": Int64(3898927)},
        {"_id": 3, "ip": "10.0.0.10", "model": "U6Mesh", "version": "6.6.77", "state": 2},
    ])
    outcome = run_question(workdir, 1)
    assert (outcome.status, outcome.err) == (0, "")
    assert outcome.out == (
        "+------+-----------+--------+---------+------------------+-----------+\n"
        "| NAME | IP        | MODEL  | VERSION | STATE            | UPTIME    |\n"
        "+------+-----------+--------+---------+------------------+-----------+\n"
        "| gw   | 10.0.0.1  | UDM    | 3.2.12  | connected        | 45d 3h 2m |\n"
        "| ap   | 10.0.0.2  | U6LR   | 6.6.77  | connected        | 3d 4h 12m |\n"
        "| -    | 10.0.0.10 | U6Mesh | 6.6.77  | pending adoption | -         |\n"
        "+------+-----------+--------+---------+------------------+-----------+\n")


def hourly(_id, hour, minute=0, **fields):
    moment = datetime.datetime(2026, 12, 16, hour, minute, tzinfo=datetime.timezone.utc)
    return SON([("_id", _id), ("o", fields.pop("o", "site")),
                ("time", Int64(int(moment.timestamp()) * 1000)), ("datetime", moment),
                *fields.items()])


def test_an_hour_of_statistics_as_json_lines(device, workdir):
    device.load_fixture("ace_stat", "stat_hourly", [
        hourly(1, 8, num_sta=24),
        hourly(2, 9, num_sta=26),
        hourly(3, 9, o="ap", ap="74:ac:b9:10:20:04", num_sta=11),
        hourly(4, 10, num_sta=25),
    ])
    outcome = run_question(workdir, 2)
    assert (outcome.status, outcome.err) == (0, "")
    assert outcome.out == (
        '{"_id":2,"datetime":{"$date":"2026-12-16T09:00:00Z"},"num_sta":26,"o":"site",'
        '"time":1797411600000}\n'
        '{"_id":3,"ap":"74:ac:b9:10:20:04","datetime":{"$date":"2026-12-16T09:00:00Z"},'
        '"num_sta":11,"o":"ap","time":1797411600000}\n')


def test_devices_that_are_not_connected(device, workdir):
    device.load_fixture("ace", "device", [
        {"_id": 1, "ip": "10.0.0.1", "name": "gw", "model": "UDM", "state": 1},
        {"_id": 2, "ip": "10.0.0.2", "name": "ap", "model": "U6LR", "state": 0},
        {"_id": 3, "ip": "10.0.0.3", "model": "U6Mesh", "state": 2},
        {"_id": 4, "ip": "10.0.0.4", "name": "sw", "model": "USW24P", "state": Int64(1)},
        # No state at all is not connected either.
        {"_id": 5, "ip": "10.0.0.5", "name": "new", "model": "U6Lite"},
    ])
    outcome = run_question(workdir, 3)
    assert (outcome.status, outcome.err) == (0, "")
    assert outcome.out == (
        "+------+----------+--------+-------+\n"
        "| NAME | IP       | MODEL  | STATE |\n"
        "+------+----------+--------+-------+\n"
        "| ap   | 10.0.0.2 | U6LR   | 0     |\n"
        "| -    | 10.0.0.3 | U6Mesh | 2     |\n"
        "| new  | 10.0.0.5 | U6Lite | -     |\n"
        "+------+----------+--------+-------+\n")
    assert device.recorded_finds()[-1]["filterJson"] == '{"state": {"$ne": {"$numberInt": "1"}}}'


# The sandbox's sites (sandbox/data/ace/site.json).
DEFAULT_ID = "5f1e2d3c4b5a697887766550"
SHOP_ID = "5f1e2d3c4b5a697887766560"


def site_in(site_id):
    return '{"site_id": {"$in": [{"$oid": "%s"}, "%s"]}}' % (site_id, site_id)


def test_clients_of_one_site_seen_today(device, workdir):
    now = int(time.time())
    device.load_fixture("ace", "user", [
        {"_id": 1, "fixed_ip": "192.168.5.30", "name": "camera", "mac": "m1",
         "site_id": SHOP_ID, "last_seen": now - 3600},
        # Its site by the object id itself.
        {"_id": 2, "fixed_ip": "192.168.5.10", "name": "till", "mac": "m2",
         "site_id": ObjectId(SHOP_ID), "last_seen": Int64(now - 80000)},
        {"_id": 3, "fixed_ip": "192.168.5.11", "name": "reader", "mac": "m3",
         "site_id": SHOP_ID, "last_seen": now - 90000},
        {"_id": 4, "fixed_ip": "192.168.1.9", "name": "home", "mac": "m4",
         "site_id": ObjectId(DEFAULT_ID), "last_seen": now - 60},
    ])
    outcome = run_question(workdir, 4)
    assert (outcome.status, outcome.err) == (0, "")
    till, camera = local_minute(now - 80000), local_minute(now - 3600)
    assert outcome.out == (
        "+--------------+--------+----------+-----+------------------+\n"
        "| FIXED_IP     | NAME   | HOSTNAME | MAC |        LAST_SEEN |\n"
        "+--------------+--------+----------+-----+------------------+\n"
        "| 192.168.5.10 | till   | -        | m2  | " + till + " |\n"
        "| 192.168.5.30 | camera | -        | m1  | " + camera + " |\n"
        "+--------------+--------+----------+-----+------------------+\n")
    finds = device.recorded_finds()
    assert [(f["db"], f["collection"]) for f in finds[-2:]] == [("ace", "site"), ("ace", "user")]
    assert finds[-2]["filterJson"] == "{}"
    prefix = '{"$and": [' + site_in(SHOP_ID) + ', {"last_seen": {"$gte": {"$numberLong": "'
    assert finds[-1]["filterJson"].startswith(prefix), finds[-1]["filterJson"]
    cutoff = int(finds[-1]["filterJson"][len(prefix):-len('"}}}]}')])
    assert now - 86400 <= cutoff <= int(time.time()) - 86400


# --- sites and states over the sandbox's own records --------------------------------


@pytest.mark.parametrize("args,out", [
    # The Shop's records name it by text, the Default site's by object id.
    (["clients", "--site", "Shop", "--columns", "name,fixed_ip,site", "-r", "csv"],
     "name,fixed_ip,site\n"
     "Till,192.168.5.10,Shop\n"
     "Card reader,192.168.5.11,Shop\n"
     "Shop camera,192.168.5.30,Shop\n"
     "-,-,Shop\n"),
    (["devices", "--site", "DEFAULT", "--columns", "name,ip", "-r", "csv"],
     "name,ip\n"
     "Dream Machine,192.168.1.1\n"
     "Switch office,192.168.1.5\n"
     "Switch garage,192.168.1.6\n"
     "AP garden,192.168.1.7\n"
     "AP living room,192.168.1.21\n"
     "AP upstairs,192.168.1.110\n"
     "-,192.168.1.250\n"),
    (["devices", "--site", "k7t2qx9m", "--columns", "name,state,site", "-r", "jsonl"],
     '{"name":"AP shop","state":1,"site":"Shop"}\n'),
    (["devices", "--columns", "name,ip,state,site"],
     "+----------------+---------------+------------------+---------+\n"
     "| NAME           | IP            | STATE            | SITE    |\n"
     "+----------------+---------------+------------------+---------+\n"
     "| Dream Machine  | 192.168.1.1   | connected        | Default |\n"
     "| Switch office  | 192.168.1.5   | connected        | Default |\n"
     "| Switch garage  | 192.168.1.6   | connected        | Default |\n"
     "| AP garden      | 192.168.1.7   | connected        | Default |\n"
     "| AP living room | 192.168.1.21  | connected        | Default |\n"
     "| AP upstairs    | 192.168.1.110 | disconnected     | Default |\n"
     "| -              | 192.168.1.250 | pending adoption | Default |\n"
     "| AP shop        | 192.168.5.2   | connected        | Shop    |\n"
     "+----------------+---------------+------------------+---------+\n"),
    (["devices", "--columns", "name,state", "--raw", "-r", "md", "--site", "shop"],
     "| name | state |\n"
     "| --- | ---:|\n"
     "| AP shop | 1 |\n"),
])
def test_sites_and_states_of_the_sandbox(device, workdir, args, out):
    outcome = lanscry(workdir, *args)
    assert (outcome.status, outcome.out, outcome.err) == (0, out, "")


def test_site_filter_as_the_device_gets_it(device, workdir):
    outcome = lanscry(workdir, "clients", "--fixed", "--site", "shop", "-r", "csv")
    assert (outcome.status, outcome.err) == (0, "")
    assert outcome.out == ("fixed_ip,name,hostname,mac\n"
                           "192.168.5.10,Till,till-1,54:7f:ee:10:05:10\n"
                           "192.168.5.11,Card reader,reader,00:0b:4f:10:05:11\n"
                           "192.168.5.30,Shop camera,cam-shop,bc:ad:28:10:05:30\n")
    finds = device.recorded_finds()
    assert [(f["collection"], f["filterJson"]) for f in finds[-2:]] == [
        ("site", "{}"),
        ("user", '{"$and": [{"$and": [{"use_fixedip": {"$exists": true}}, '
                 '{"use_fixedip": {"$eq": true}}]}, ' + site_in(SHOP_ID) + ']}')]
    assert list(finds[-2]["command"]["projection"].items()) == [("_id", 1), ("name", 1),
                                                                 ("desc", 1)]


def test_unknown_site_lists_the_sites_and_writes_nothing(device, workdir):
    (workdir / "kept.txt").write_text("as it was\n")
    for args in [["clients", "--site", "office"],
                 ["devices", "--site", "office", "-o", "new.txt"],
                 ["devices", "--site", "office", "-o", "kept.txt"]]:
        outcome = lanscry(workdir, *args)
        assert (outcome.status, outcome.out, outcome.err) == (
            1, "", 'Error: unknown site "office": the sites are Default (default), '
                   'Shop (k7t2qx9m)\n'), args
        # The look-up alone: the records were never asked for.
        assert device.recorded_finds()[-1]["collection"] == "site"
    assert sorted(p.name for p in workdir.iterdir()) == ["kept.txt"]
    assert (workdir / "kept.txt").read_text() == "as it was\n"


# --- the flags on the device's query engine ----------------------------------------

DEVICES = [
    {"_id": 1, "ip": "10.0.0.2", "name": "ap", "last_seen": 1797547792, "uptime": 59,
     "config_network": {"type": "static", "ip": "10.0.0.2"}},
    {"_id": 2, "ip": "10.0.0.1", "name": "gw", "last_seen": Int64(0), "uptime": 90.5,
     "config_network": {"type": "dhcp"}},
]


@pytest.mark.parametrize("args,out", [
    # Dotted paths, asked of the device as paths; a path that a shorter one
    # covers is not asked again (the server refuses the pair).
    (["--columns", "name,config_network.ip,config_network.type", "-r", "csv"],
     "name,config_network.ip,config_network.type\ngw,-,dhcp\nap,10.0.0.2,static\n"),
    (["--columns", "config_network,config_network.type", "-r", "md"],
     "| config_network | config_network.type |\n"
     "| --- | --- |\n"
     "| map[type:dhcp] | dhcp |\n"
     "| map[ip:10.0.0.2 type:static] | static |\n"),
    (["--columns", "name,config_network.type", "-r", "jsonl"],
     '{"name":"gw","config_network.type":"dhcp"}\n'
     '{"name":"ap","config_network.type":"static"}\n'),
    # Times in ISO 8601 for CSV; uptime stays seconds there.
    (["--columns", "name,last_seen,uptime", "-r", "csv"],
     "name,last_seen,uptime\n"
     "gw,1970-01-01T01:30:00+01:30,90.5\n"
     "ap,2026-12-18T00:19:52+01:30,59\n"),
    (["--columns", "+uptime,last_seen", "--raw", "-r", "html"],
     '<table class="lanscry-table">\n'
     "  <thead>\n"
     "  <tr>\n"
     "    <th>fixed_ip</th>\n"
     "    <th>name</th>\n"
     "    <th>hostname</th>\n"
     "    <th>mac</th>\n"
     '    <th align="right">uptime</th>\n'
     '    <th align="right">last_seen</th>\n'
     "  </tr>\n"
     "  </thead>\n"
     "  <tbody>\n"
     "  <tr>\n"
     "    <td>-</td>\n"
     "    <td>gw</td>\n"
     "    <td>-</td>\n"
     "    <td>-</td>\n"
     '    <td align="right">90.5</td>\n'
     '    <td align="right">0</td>\n'
     "  </tr>\n"
     "  <tr>\n"
     "    <td>-</td>\n"
     "    <td>ap</td>\n"
     "    <td>-</td>\n"
     "    <td>-</td>\n"
     '    <td align="right">59</td>\n'
     '    <td align="right">1.797547792e+09</td>\n'
     "  </tr>\n"
     "  </tbody>\n"
     "</table>\n"),
    (["--columns", "name,uptime,last_seen", "--style", "light"],
     "┌──────┬────────┬──────────────────┐\n"
     "│ NAME │ UPTIME │        LAST_SEEN │\n"
     "├──────┼────────┼──────────────────┤\n"
     "│ gw   │   90.5 │ 1970-01-01 01:30 │\n"
     "│ ap   │    59s │ 2026-12-18 00:19 │\n"
     "└──────┴────────┴──────────────────┘\n"),
])
def test_devices_columns_paths_and_forms(device, workdir, args, out):
    device.load_fixture("ace", "device", DEVICES)
    outcome = lanscry(workdir, "devices", *args)
    assert (outcome.status, outcome.out, outcome.err) == (0, out, "")


def test_seen_within_goes_with_fixed(device, workdir):
    now = int(time.time())
    device.load_fixture("ace", "user", [
        {"_id": 1, "fixed_ip": "10.0.0.1", "name": "fixed-recent", "mac": "m1",
         "use_fixedip": True, "last_seen": now - 60},
        {"_id": 2, "fixed_ip": "10.0.0.2", "name": "fixed-old", "mac": "m2",
         "use_fixedip": True, "last_seen": now - 7200},
        {"_id": 3, "fixed_ip": "10.0.0.3", "name": "dynamic-recent", "mac": "m3",
         "last_seen": now - 60},
    ])
    fixed = lanscry(workdir, "clients", "--fixed", "--seen-within", "1h", "-r", "csv")
    assert (fixed.status, fixed.out, fixed.err) == (
        0, "fixed_ip,name,hostname,mac\n10.0.0.1,fixed-recent,-,m1\n", "")
    dynamic = lanscry(workdir, "clients", "-d", "--seen-within=2h1m", "--columns", "name")
    assert (dynamic.status, dynamic.out, dynamic.err) == (
        0, "+----------------+\n"
           "| NAME           |\n"
           "+----------------+\n"
           "| dynamic-recent |\n"
           "+----------------+\n", "")
