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


def test_readme_has_three_questions_of_one_command_each():
    commands = readme_questions()
    assert len(commands) == 3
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
        "+------+-----------+--------+---------+-------+-----------+\n"
        "| NAME | IP        | MODEL  | VERSION | STATE | UPTIME    |\n"
        "+------+-----------+--------+---------+-------+-----------+\n"
        "| gw   | 10.0.0.1  | UDM    | 3.2.12  |     1 | 45d 3h 2m |\n"
        "| ap   | 10.0.0.2  | U6LR   | 6.6.77  |     1 | 3d 4h 12m |\n"
        "| -    | 10.0.0.10 | U6Mesh | 6.6.77  |     2 | -         |\n"
        "+------+-----------+--------+---------+-------+-----------+\n")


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
