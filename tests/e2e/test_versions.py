"""lanscry against devices whose database is another MongoDB version: every
command, and a kept connection, answers as it does against 3.6, the version
devices commonly run; a device older than 3.2 is refused.

Each version is a sandbox device of its own (`sandbox_at`), in a network
namespace of its own, holding the same fixtures. Its batches are two
documents long, so that every listing and dump goes on with getMore.
"""

import pytest

from conftest import run
from sandbox import sandbox_at  # noqa: F401 (fixture)
from test_keep import Kept, wait_until

BASELINE = "3.6"
VERSIONS = ["3.2", "3.4", "4.4", "7.0", "8.0"]

COMMANDS = [
    ("ping",),
    ("list",),
    ("clients",),
    ("devices",),
    # More documents match than the limit lets through: the device's cursor
    # ends at the limit, after a getMore, with the rest unread.
    ("dump", "ace", "user", "--filter", '{"is_guest": false}', "--sort", '{"mac": -1}',
     "--fields", "hostname,mac", "--skip", "1", "--limit", "5", "-r", "json"),
]
KEPT = ("clients", "--fixed")


def answers(box, tmp_path):
    """Each of COMMANDS' outcome, then those of connect, KEPT through the
    kept connection and disconnect: (status, standard output, standard
    error); and the commands the device was sent."""
    with box.inside():
        device = box.device()
        device.configure(first_batch_size=2, batch_size=2)
        env = box.env()
        outcomes = {args: run(*args, env=env) for args in COMMANDS}
        kept = Kept(tmp_path, env=env)
        try:
            outcomes["kept"] = [kept.run("connect"), kept.run(*KEPT), kept.run("disconnect")]
        finally:
            assert kept.end_all() == [], "a keeper outlived its test"
        sent = [c["command"] for c in device.recorded_commands()]
    return {key: _texts(outcome) for key, outcome in outcomes.items()}, sent


def _texts(outcome):
    if isinstance(outcome, list):
        return [_texts(each) for each in outcome]
    return outcome.status, outcome.out, outcome.err


@pytest.fixture(scope="module")
def baseline(sandbox_at, tmp_path_factory):
    box = sandbox_at(BASELINE)
    try:
        found, sent = answers(box, tmp_path_factory.mktemp("kept-%s-" % BASELINE))
    finally:
        box.stop()
    # What is compared must be worth comparing: every command succeeds, those
    # that read the device print what they found, and results went on past
    # their first batch.
    connect, through, disconnect = found["kept"]
    for status, out, err in [found[args] for args in COMMANDS] + [through]:
        assert (status, err) == (0, "") and out, found
    assert (connect[0], disconnect[0]) == (0, 0), found
    assert "getMore" in sent, sent
    return found


@pytest.fixture(scope="module", params=VERSIONS)
def version_answers(request, sandbox_at, tmp_path_factory):
    box = sandbox_at(request.param)
    try:
        yield answers(box, tmp_path_factory.mktemp("kept-%s-" % request.param))[0]
    finally:
        box.stop()


@pytest.mark.parametrize("args", COMMANDS + ["kept"], ids=[args[0] for args in COMMANDS] + ["kept"])
def test_answers_as_at_3_6(baseline, version_answers, args):
    assert version_answers[args] == baseline[args]


def test_3_0_is_refused_and_no_connection_is_kept_for_it(sandbox_at, tmp_path):
    refusal = ("Error: the device's database is MongoDB 3.0 (wire version 3); "
               "lanscry needs 3.2 or later\n")
    box = sandbox_at("3.0")
    try:
        with box.inside():
            device = box.device()
            ping = run("ping", env=box.env())
            kept = Kept(tmp_path, env=box.env())
            try:
                connect = kept.run("connect")
                # The refused keeper ends at once; its socket goes as it ends.
                gone = wait_until(lambda: kept.sockets() == [], 5)
            finally:
                assert kept.end_all() == [], "a keeper outlived its test"
            sent = [c["command"] for c in device.recorded_commands()]
    finally:
        box.stop()
    assert (ping.status, ping.out, ping.err) == (1, "", refusal)
    # connect greets the database as a command would before it says it keeps
    # anything: a connection no command could use is not kept.
    assert (connect.status, connect.out, connect.err) == (1, "", refusal)
    assert gone, "the refused connection is still kept"
    # Nothing but the greeting and the question of its version.
    assert set(sent) <= {"isMaster", "ismaster", "buildInfo", "buildinfo"}, sent
