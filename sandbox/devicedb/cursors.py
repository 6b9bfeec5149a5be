"""Server-side cursors: the rest of a result, handed out batch by batch."""

import random
import threading
import time

# A batch stops growing once it holds this many bytes, as the server's does.
MAX_BATCH_BYTES = 16 * 1024 * 1024 - 16 * 1024
# Cursors left behind by clients that vanished are dropped after this long.
IDLE_TIMEOUT_S = 600


class Cursor:
    def __init__(self, cursor_id, ns, docs):
        self.id = cursor_id
        self.ns = ns
        self.docs = docs
        self.pos = 0
        self.last_used = time.monotonic()

    def next_batch(self, limit):
        """Takes up to `limit` documents (None: no count limit) within the byte cap."""
        self.last_used = time.monotonic()
        return take_batch(self.docs, self.pos, limit, self._advance)

    def _advance(self, n):
        self.pos += n

    @property
    def exhausted(self):
        return self.pos >= len(self.docs)


def take_batch(docs, start, limit, advance=None):
    end = len(docs) if limit is None else min(len(docs), start + limit)
    size, stop = 0, start
    while stop < end:
        size += len(docs[stop].raw)
        if size > MAX_BATCH_BYTES and stop > start:
            break
        stop += 1
    if advance:
        advance(stop - start)
    return docs[start:stop]


class CursorTable:
    def __init__(self):
        self._lock = threading.Lock()
        self._cursors = {}

    def open(self, ns, docs, pos):
        with self._lock:
            self._expire()
            cursor_id = random.randint(1, 2**62)
            while cursor_id in self._cursors:
                cursor_id = random.randint(1, 2**62)
            cursor = Cursor(cursor_id, ns, docs)
            cursor.pos = pos
            self._cursors[cursor_id] = cursor
            return cursor

    def get(self, cursor_id):
        with self._lock:
            return self._cursors.get(cursor_id)

    def close(self, cursor_id):
        with self._lock:
            return self._cursors.pop(cursor_id, None) is not None

    def clear(self):
        with self._lock:
            self._cursors.clear()

    def __len__(self):
        with self._lock:
            return len(self._cursors)

    def _expire(self):
        now = time.monotonic()
        for cursor_id in [c.id for c in self._cursors.values()
                          if now - c.last_used > IDLE_TIMEOUT_S]:
            del self._cursors[cursor_id]
