"""The database versions the device can play, and what each one does its own way.

Devices in the field run anything from old 3.x servers to current ones; a
client must read every one of them. Whatever differs between versions is a
fact in VERSIONS, so that the commands look up what to do instead of
comparing version numbers.
"""

import collections

DEFAULT = "3.6"

# The greeting's fields in the order each server sends them; "ismaster"
# stands for "isWritablePrimary" where a server answers `hello`.
_GREETING_3_0 = ("ismaster", "maxBsonObjectSize", "maxMessageSizeBytes", "maxWriteBatchSize",
                 "localTime", "maxWireVersion", "minWireVersion", "ok")
_GREETING_3_4 = _GREETING_3_0[:-1] + ("readOnly", "ok")
_GREETING_3_6 = ("ismaster", "maxBsonObjectSize", "maxMessageSizeBytes", "maxWriteBatchSize",
                 "localTime", "logicalSessionTimeoutMinutes", "minWireVersion", "maxWireVersion",
                 "readOnly", "ok")
_GREETING_4_0 = _GREETING_3_6[:6] + ("connectionId",) + _GREETING_3_6[6:]
_GREETING_4_4 = _GREETING_4_0[:1] + ("topologyVersion",) + _GREETING_4_0[1:]

# A 3.0 server has no find, getMore or collection listing commands: it only
# greets and says what it is (the client refuses it on that alone).
_ONLY_3_0 = frozenset({"isMaster", "ismaster", "buildInfo", "buildinfo", "ping"})


class Facts(collections.namedtuple("Facts", [
        "version",           # buildInfo's version string
        "wire",              # maxWireVersion
        "op_msg",            # takes OP_MSG; before 3.6 the server closes the connection on one
        "only_commands",     # the commands it knows, where it knows few (None: all)
        "hello",             # answers `hello` and a greeting's helloOk
        "greeting",          # the greeting's fields, in order
        "max_write_batch",   # maxWriteBatchSize
        "collection_entry",  # listCollections entry: "name+options", or "full"
        "name_only",         # listCollections honours nameOnly
        "index_ns",          # idIndex names its namespace
        "code_names",        # errors carry codeName
        "unknown_command",   # errmsg for a command it does not know, % its name
        "legacy_commands",   # takes commands as OP_QUERY; from 5.1 on, only the greeting
])):
    @property
    def version_array(self):
        return [int(part) for part in self.version.split(".")] + [0]


VERSIONS = {
    "3.0": Facts(
        version="3.0.15", wire=3, op_msg=False, only_commands=_ONLY_3_0, hello=False,
        greeting=_GREETING_3_0, max_write_batch=1000, collection_entry="name+options",
        name_only=False, index_ns=True, code_names=False, unknown_command="no such cmd: %s",
        legacy_commands=True),
    "3.2": Facts(
        version="3.2.22", wire=4, op_msg=False, only_commands=None, hello=False,
        greeting=_GREETING_3_0, max_write_batch=1000, collection_entry="name+options",
        name_only=False, index_ns=True, code_names=False, unknown_command="no such command: '%s'",
        legacy_commands=True),
    "3.4": Facts(
        version="3.4.24", wire=5, op_msg=False, only_commands=None, hello=False,
        greeting=_GREETING_3_4, max_write_batch=1000, collection_entry="full", name_only=False,
        index_ns=True, code_names=True, unknown_command="no such command: '%s'",
        legacy_commands=True),
    "3.6": Facts(
        version="3.6.3", wire=6, op_msg=True, only_commands=None, hello=False,
        greeting=_GREETING_3_6, max_write_batch=100000, collection_entry="full", name_only=False,
        index_ns=True, code_names=True, unknown_command="no such command: '%s'",
        legacy_commands=True),
    "4.0": Facts(
        version="4.0.20", wire=7, op_msg=True, only_commands=None, hello=False,
        greeting=_GREETING_4_0, max_write_batch=100000, collection_entry="full", name_only=True,
        index_ns=True, code_names=True, unknown_command="no such command: '%s'",
        legacy_commands=True),
    "4.4": Facts(
        version="4.4.29", wire=9, op_msg=True, only_commands=None, hello=True,
        greeting=_GREETING_4_4, max_write_batch=100000, collection_entry="full", name_only=True,
        index_ns=False, code_names=True, unknown_command="no such command: '%s'",
        legacy_commands=True),
    "5.0": Facts(
        version="5.0.26", wire=13, op_msg=True, only_commands=None, hello=True,
        greeting=_GREETING_4_4, max_write_batch=100000, collection_entry="full", name_only=True,
        index_ns=False, code_names=True, unknown_command="no such command: '%s'",
        legacy_commands=True),
    "7.0": Facts(
        version="7.0.14", wire=21, op_msg=True, only_commands=None, hello=True,
        greeting=_GREETING_4_4, max_write_batch=100000, collection_entry="full", name_only=True,
        index_ns=False, code_names=True, unknown_command="no such command: '%s'",
        legacy_commands=False),
    "8.0": Facts(
        version="8.0.4", wire=25, op_msg=True, only_commands=None, hello=True,
        greeting=_GREETING_4_4, max_write_batch=100000, collection_entry="full", name_only=True,
        index_ns=False, code_names=True, unknown_command="no such command: '%s'",
        legacy_commands=False),
}


def facts(name):
    """The facts of version `name` ("3.6"); ValueError names the known ones."""
    try:
        return VERSIONS[name]
    except KeyError:
        raise ValueError("unknown MongoDB version %r; known: %s" % (name, ", ".join(VERSIONS))) from None
