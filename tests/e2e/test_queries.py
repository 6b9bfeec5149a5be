"""dump's queries run on the device, tables that ask for their columns only,
and the output for scripts (table rows as JSON, JSON Lines), against the
sandbox device. The sandbox records each find as it arrives, so what lanscry
sends is compared exactly: key order and number types included."""

import json

import pytest
from bson import json_util

from sandbox import device  # noqa: F401 (fixture)
from test_command_line import DUMP_USAGE, later_error
from test_data_commands import USERS, lanscry, workdir  # noqa: F401 (fixture)

CANONICAL = json_util.JSONOptions(json_mode=json_util.JSONMode.CANONICAL)


def canonical(value):
    return json_util.dumps(value, json_options=CANONICAL)


THINGS = [{"_id": i, "name": "n%d" % i, "seen": 100 * i, "kind": "ap" if i % 2 else "switch",
           "mac": "m%d" % i} for i in range(1, 7)]


def last_find(device):
    finds = device.recorded_finds()
    assert len(finds) == 1
    return finds[0]["command"]


def test_query_arrives_as_typed_and_runs_on_the_device(device, workdir):
    device.load_fixture("lab", "things", THINGS)
    outcome = lanscry(workdir, "dump", "--lines", "lab", "things",
                      "--filter", '{"seen": {"$gte": {"$numberLong": "200"}}, "kind": "ap"}',
                      "--sort", '{"seen": -1}', "--skip", "1", "--limit", "1",
                      "--fields", "name,seen")
    # ap with seen from 200: n3 and n5; newest first, one skipped, one shown.
    assert (outcome.status, outcome.out, outcome.err) == (0, '{"name":"n3","seen":300}\n', "")
    command = last_find(device)
    assert canonical(command["filter"]) == (
        '{"seen": {"$gte": {"$numberLong": "200"}}, "kind": "ap"}')
    assert canonical(command["sort"]) == '{"seen": {"$numberInt": "-1"}}'
    assert canonical(command["projection"]) == (
        '{"name": {"$numberInt": "1"}, "seen": {"$numberInt": "1"}, "_id": {"$numberInt": "0"}}')
    assert (canonical(command["skip"]), canonical(command["limit"])) == (
        '{"$numberLong": "1"}', '{"$numberLong": "1"}')


def test_without_query_flags_the_find_is_unchanged(device, workdir):
    device.load_fixture("lab", "things", THINGS[:1])
    outcome = lanscry(workdir, "dump", "lab", "things")
    assert outcome.status == 0, outcome
    assert sorted(last_find(device).keys()) == ["filter", "find"]


def test_table_asks_for_its_columns_only(device, workdir):
    device.load_fixture("lab", "things", THINGS[:2])
    outcome = lanscry(workdir, "dump", "-t", "-r", "csv", "lab", "things", "mac", "name")
    assert (outcome.status, outcome.out, outcome.err) == (0, "mac,name\nm1,n1\nm2,n2\n", "")
    assert list(last_find(device)["projection"].items()) == [("mac", 1), ("name", 1), ("_id", 0)]


def test_clients_rows_as_json_lines(device, workdir):
    device.load_fixture("ace", "user", USERS)
    outcome = lanscry(workdir, "clients", "--fixed", "--render", "jsonl")
    # The fixed clients in address order: text names first, then IPv6 ::1,
    # then IPv4 (as the table shows them).
    assert (outcome.status, outcome.err) == (0, "")
    rows = [json.loads(line) for line in outcome.out.splitlines()]
    assert [list(row) for row in rows] == [["fixed_ip", "name", "hostname", "mac"]] * len(rows)
    assert [row["fixed_ip"] for row in rows] == ["010.0.0.1", "::1", "10.0.0.9", "10.0.0.10"]
    assert rows[2] == {"fixed_ip": "10.0.0.9", "name": "nine", "hostname": None, "mac": "m2"}
    assert outcome.out.endswith("}\n") and "\n\n" not in outcome.out


def test_dump_table_rows_as_json_array(device, workdir):
    device.load_fixture("lab", "things", [{"_id": 1, "name": "a", "seen": 1.5, "tags": ["x"]},
                                          {"_id": 2, "name": "b"}])
    outcome = lanscry(workdir, "dump", "-t", "--render=json", "lab", "things", "name", "seen",
                      "tags")
    assert (outcome.status, outcome.err) == (0, "")
    assert outcome.out == (
        '[\n'
        '  {\n'
        '    "name": "a",\n'
        '    "seen": 1.5,\n'
        '    "tags": [\n'
        '      "x"\n'
        '    ]\n'
        '  },\n'
        '  {\n'
        '    "name": "b",\n'
        '    "seen": null,\n'
        '    "tags": null\n'
        '  }\n'
        ']\n')


@pytest.mark.parametrize("budget", [None, "4096"])
def test_lines_are_the_documents_of_the_json_export(device, workdir, budget):
    docs = [{"_id": i, "name": "c%04d" % i, "nested": {"b": [i, "x<y"], "a": None}}
            for i in range(3000)]
    device.load_fixture("lab", "many", docs)
    env = None
    if budget:
        from sandbox import sandbox_env
        env = dict(sandbox_env(), LANSCRY_TEST_MEMORY_BUDGET=budget)
    array = lanscry(workdir, "dump", "lab", "many", env=env)
    lines = lanscry(workdir, "dump", "--lines", "lab", "many", env=env)
    assert (lines.status, lines.err) == (0, "")
    assert lines.out.count("\n") == 3000
    assert [json.loads(line) for line in lines.out.splitlines()] == json.loads(array.out)
    assert lines.out.splitlines()[7] == (
        '{"_id":7,"name":"c0007","nested":{"a":null,"b":[7,"x\\u003cy"]}}')


# --- mistakes: command-line errors, before anything is asked ------------------------

@pytest.mark.parametrize("args, message", [
    (["--filter", "{seen: 1}"],
     'invalid argument "{seen: 1}" for "--filter" flag: not valid JSON at character 2: '
     "syntax error while parsing object key - invalid literal; last read: '{s'; "
     "expected string literal"),
    (["--filter", '{"a": 1} {"b": 2}'],
     'invalid argument "{\\"a\\": 1} {\\"b\\": 2}" for "--filter" flag: not valid JSON at '
     "character 10: syntax error while parsing value - unexpected '{'; expected end of input"),
    (["--sort", '"seen"'],
     'invalid argument "\\"seen\\"" for "--sort" flag: expected a JSON object at character 1, '
     "found a string"),
    (["--filter", '{"t": {"$date": "yesterday"}}'],
     'invalid argument "{\\"t\\": {\\"$date\\": \\"yesterday\\"}}" for "--filter" flag: '
     'invalid Extended JSON: Could not parse "yesterday" as date: use ISO8601 format '
     'yyyy-mm-ddThh:mm plus timezone, either "Z" or like "+0500"'),
    (["--limit", "-5"], 'invalid argument "-5" for "--limit" flag: must be a non-negative integer'),
    (["--skip", "ten"], 'invalid argument "ten" for "--skip" flag: must be a non-negative integer'),
    (["--fields", ",name"],
     'invalid argument ",name" for "--fields" flag: empty field name at character 1'),
    (["--ejson", "loose"],
     'invalid argument "loose" for "--ejson" flag: must be \'canonical\', \'relaxed\''),
    (["--lines", "-t", "name"],
     "--lines is for JSON documents; table rows as JSON Lines: --render jsonl"),
    # Field names where a document goes: what was meant, as the flag takes it.
    (["--sort", "name"],
     'invalid argument "name" for "--sort" flag: not valid JSON at character 2: syntax error '
     "while parsing value - invalid literal; last read: 'na' (a sort document, such as "
     "--sort '{\"name\": 1}')"),
    (["--sort", "last_seen,-mac"],
     'invalid argument "last_seen,-mac" for "--sort" flag: not valid JSON at character 1: syntax '
     "error while parsing value - invalid literal; last read: 'l' (a sort document, such as "
     "--sort '{\"last_seen\": 1, \"mac\": -1}')"),
    (["--filter", "config.ip"],
     'invalid argument "config.ip" for "--filter" flag: not valid JSON at character 1: syntax '
     "error while parsing value - invalid literal; last read: 'c' (a filter document, such as "
     "--filter '{\"config.ip\": {\"$exists\": true}}')"),
    # Not names: no guess.
    (["--sort", "name:1"],
     'invalid argument "name:1" for "--sort" flag: not valid JSON at character 2: syntax error '
     "while parsing value - invalid literal; last read: 'na'"),
    # A table's fields given as --fields: that is the mistake, not their absence.
    (["-t", "--fields", "name,mac"],
     "--fields is for JSON documents; a table's fields are its columns"),
    # A value given on this command line is no default: the usage is the same.
    (["--filter", '{"seen": 1}', "--sort", '{"name": 1}', "--lines", "-t", "name"],
     "--lines is for JSON documents; table rows as JSON Lines: --render jsonl"),
])
def test_mistyped_values_are_command_line_errors(device, workdir, args, message):
    device.load_fixture("lab", "things", THINGS)
    target = workdir / "out.json"
    target.write_text("before\n")
    outcome = lanscry(workdir, "dump", "-o", "out.json", "lab", "things", *args)
    assert (outcome.status, outcome.out, outcome.err) == (1, "", later_error(message, DUMP_USAGE))
    assert target.read_text() == "before\n"
    # Nothing reached the device's database.
    assert device.recorded_commands() == []


def test_operator_the_server_rejects_is_its_message(device, workdir):
    device.load_fixture("lab", "things", THINGS)
    target = workdir / "out.json"
    target.write_text("before\n")
    outcome = lanscry(workdir, "dump", "-o", "out.json", "lab", "things",
                      "--filter", '{"seen": {"$nosuch": 1}}')
    assert (outcome.status, outcome.out, outcome.err) == (
        1, "", "Error: unknown operator: $nosuch\n")
    assert target.read_text() == "before\n"
