"""A TCP proxy that stands for a long link, to count a client's round trips.

Each chunk is handed on `one_way` seconds after it arrived, in each
direction, and the connection to the server is opened that long after the
client's (the way a SYN travels), so the server's greeting and its answer to
the client's first words reach the client together, as on a real link.

A round trip shows as a burst of client writes: the client writes, then
waits a whole round trip for the answer before it writes again. Writes less
than `one_way` apart belong to one burst (several requests sent at once),
so the count does not depend on how the client splits its writes. The first
burst follows the TCP handshake, which this proxy answers at once but a real
link does not; the last is the client closing. The number of bursts is
therefore the number of round trips a real link of twice `one_way` would
cost, the handshake included.

    with DelayProxy(("127.0.0.1", port), one_way=0.3) as proxy:
        run(["lanscry", "ping"], address=proxy.port)
    proxy.round_trips()
"""

import socket
import threading
import time
import queue


class DelayProxy:
    def __init__(self, target, one_way):
        self.target, self.one_way = target, one_way
        self._listener = socket.create_server(("127.0.0.1", 0))
        self.port = self._listener.getsockname()[1]
        self._lock = threading.Lock()
        self._client_writes = []  # arrival times of the client's chunks (and its close)
        self._client_closed = threading.Event()
        self._threads = []

    def __enter__(self):
        self._start(self._accept)
        return self

    def __exit__(self, *exc):
        self._listener.close()

    def client_write_times(self):
        with self._lock:
            return sorted(self._client_writes)

    def round_trips(self, wait=10.0):
        """The bursts of client writes, each as the list of its times, once the
        client has closed its connection (the last burst)."""
        self._client_closed.wait(wait)
        bursts = []
        for t in self.client_write_times():
            if bursts and t - bursts[-1][-1] < self.one_way:
                bursts[-1].append(t)
            else:
                bursts.append([t])
        return bursts

    def _start(self, target, *args):
        thread = threading.Thread(target=target, args=args, daemon=True)
        thread.start()
        self._threads.append(thread)

    def _accept(self):
        while True:
            try:
                client, _ = self._listener.accept()
            except OSError:
                return  # closed
            self._start(self._connect, client)

    def _connect(self, client):
        # The client's words are read (and timed) from the start; they reach
        # the server once its side of the connection is open.
        accepted = time.monotonic()
        to_server = queue.Queue()
        self._start(self._carry, client, to_server, True)
        time.sleep(max(0.0, accepted + self.one_way - time.monotonic()))
        server = socket.create_connection(self.target)
        for s in (client, server):
            s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        to_client = queue.Queue()
        self._start(self._carry, server, to_client, False)
        self._start(self._deliver, to_client, client)
        self._deliver(to_server, server)

    def _carry(self, source, pending, from_client):
        while True:
            try:
                data = source.recv(65536)
            except OSError:
                data = b""
            now = time.monotonic()
            if from_client:
                with self._lock:
                    self._client_writes.append(now)
            pending.put((now + self.one_way, data))
            if not data:
                if from_client:
                    self._client_closed.set()
                return

    def _deliver(self, pending, sink):
        while True:
            due, data = pending.get()
            time.sleep(max(0.0, due - time.monotonic()))
            try:
                if not data:
                    sink.shutdown(socket.SHUT_WR)
                    return
                sink.sendall(data)
            except OSError:
                return
