"""The wire side: mockupdb parses the messages, Device answers them.

Each connection is served on its own thread. Replies go out as OP_MSG for
OP_MSG requests and as OP_REPLY for commands sent as OP_QUERY (the legacy
handshake, and every command of a server older than 3.6). A connection that
sends something unparsable is closed, as is one that sends OP_MSG to a
version that predates it; the server lives on.
"""

import itertools
import logging
import socket
import struct
import threading

import bson
import mockupdb

from .device import Connection, is_control

log = logging.getLogger("devicedb")

OP_REPLY = 1
OP_MSG = 2013
_MORE_TO_COME = 2
_QUERY_FAILURE = 2
_CURSOR_NOT_FOUND = 1

_reply_ids = itertools.count(1)
_reply_id_lock = threading.Lock()


def _next_reply_id():
    with _reply_id_lock:
        return next(_reply_ids) & 0x7FFFFFFF


def op_msg_bytes(response_to, doc):
    body = struct.pack("<IB", 0, 0) + bson.encode(doc)
    return struct.pack("<iiii", 16 + len(body), _next_reply_id(), response_to, OP_MSG) + body


def op_reply_bytes(response_to, docs, flags=0, cursor_id=0):
    body = struct.pack("<iqii", flags, cursor_id, 0, len(docs)) + b"".join(bson.encode(d) for d in docs)
    return struct.pack("<iiii", 16 + len(body), _next_reply_id(), response_to, OP_REPLY) + body


class DeviceServer(mockupdb.MockupDB):
    def __init__(self, device, port):
        super().__init__(port=port, request_timeout=int(1e6))
        self.device = device

    # Replaces MockupDB's loop, which serialises every connection on one lock
    # and dies on opcodes it cannot parse.
    def _server_loop(self, client, client_addr):
        conn = Connection("%s:%d" % client_addr[:2])
        log.info("conn%d accepted from %s", conn.id, conn.peer)
        client.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        try:
            while not self._stopped:
                try:
                    request = mockupdb.mock_server_receive_request(client, self)
                except OSError:
                    break
                except Exception as err:  # malformed message or unknown opcode
                    log.warning("conn%d closed after unreadable message: %s", conn.id, err)
                    break
                try:
                    if not self._answer(request, conn, client):
                        break
                except OSError:
                    break
                except Exception:
                    log.exception("conn%d internal error", conn.id)
                    break
        finally:
            log.info("conn%d closed", conn.id)
            try:
                client.close()
            except OSError:
                pass

    def _answer(self, request, conn, client):
        """Sends the reply; returns False when the connection must close."""
        if isinstance(request, mockupdb.OpMsg):
            name = next(iter(request.doc), "")
            if not self.device.facts.op_msg and not is_control(name):
                log.info("conn%d closed: OP_MSG is unknown to %s", conn.id, self.device.version)
                return False
            reply, close = self._run(request.doc.get("$db", "admin"), request.doc, conn)
            if close:
                return False
            if not (request.flags or 0) & _MORE_TO_COME:
                client.sendall(op_msg_bytes(request.request_id, reply))
            return True
        if isinstance(request, mockupdb.Command):
            doc = request.doc
            if "$query" in doc:
                doc = doc["$query"]
            name = next(iter(doc), "")
            if (not self.device.facts.legacy_commands and not is_control(name)
                    and name not in ("isMaster", "ismaster", "hello")):
                # Servers from 5.1 on answer only the greeting this way.
                client.sendall(op_reply_bytes(request.request_id, [{
                    "$err": "Unsupported OP_QUERY command: %s. The client driver may require "
                            "an upgrade." % name,
                    "code": 352, "ok": 0.0}], flags=_QUERY_FAILURE))
                return True
            reply, close = self._run(request.namespace, doc, conn)
            if close:
                return False
            client.sendall(op_reply_bytes(request.request_id, [reply]))
            return True
        if isinstance(request, mockupdb.OpQuery):
            client.sendall(op_reply_bytes(request.request_id, [{
                "$err": "Unsupported OP_QUERY command: find. The client driver may require an upgrade.",
                "code": 5739101, "ok": 0.0}], flags=_QUERY_FAILURE))
            return True
        if isinstance(request, mockupdb.OpGetMore):
            client.sendall(op_reply_bytes(request.request_id, [], flags=_CURSOR_NOT_FOUND))
            return True
        log.warning("conn%d legacy %s ignored", conn.id, type(request).__name__)
        return True

    def _run(self, db, doc, conn):
        # The command document keeps "$db" and friends out of its fields.
        cmd = type(doc)((k, v) for k, v in doc.items() if not k.startswith("$") or k == next(iter(doc)))
        log.debug("conn%d %s.%s", conn.id, db, next(iter(cmd), "?"))
        return self.device.run(db, cmd, conn)
