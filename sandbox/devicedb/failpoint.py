"""The failCommand fail point: makes chosen commands fail on chosen calls.

Modes: "alwaysOn", "off", {times: N} (the next N matching commands fail),
{skip: N} (the first N matching commands pass, every later one fails), and
{skip: N, times: M} (pass N, then fail M). Only commands named in
data.failCommands are counted.
"""

import threading

from .errors import CommandError, bad_value

DEFAULT_ERRMSG = "Failing command via 'failCommand' failpoint"
_NEVER_FAILED = {"configurefailpoint"}


class Failure:
    """What a triggered fail point does to one command."""

    def __init__(self, data):
        self.close_connection = bool(data.get("closeConnection", False))
        self.block_ms = int(data.get("blockTimeMS", 0)) if data.get("blockConnection") else 0
        self.error = None
        if "errorCode" in data:
            self.error = CommandError(int(data["errorCode"]),
                                      str(data.get("errmsg", DEFAULT_ERRMSG)),
                                      list(data.get("errorLabels", [])))


class FailCommand:
    def __init__(self):
        self._lock = threading.Lock()
        self._off()

    def _off(self):
        self.commands = set()
        self.skip = 0
        self.times = None  # None: unlimited
        self.data = {}
        self.entered = 0
        self.active = False

    def configure(self, cmd):
        mode = cmd.get("mode")
        data = cmd.get("data") or {}
        with self._lock:
            previous = self.entered
            if mode == "off":
                self._off()
                return previous
            if mode == "alwaysOn":
                skip, times = 0, None
            elif isinstance(mode, dict) and set(mode) <= {"times", "skip"} and mode:
                skip = int(mode.get("skip", 0))
                times = int(mode["times"]) if "times" in mode else None
                if skip < 0 or (times is not None and times < 1):
                    raise bad_value("'times' must be positive and 'skip' not negative")
            else:
                raise bad_value("unsupported failpoint mode: %r" % (mode,))
            names = data.get("failCommands")
            if not isinstance(names, list) or not names:
                raise bad_value("'failCommands' must be a non-empty array of command names")
            if not any(k in data for k in ("errorCode", "closeConnection", "blockConnection")):
                raise bad_value("failCommand needs errorCode, closeConnection or blockConnection")
            self._off()
            self.commands = {str(n).lower() for n in names} - _NEVER_FAILED
            self.skip, self.times, self.data = skip, times, dict(data)
            self.active = True
            return previous

    def check(self, command_name):
        """Counts one command; returns the Failure to apply, or None."""
        with self._lock:
            if not self.active or command_name.lower() not in self.commands:
                return None
            if self.skip > 0:
                self.skip -= 1
                return None
            self.entered += 1
            if self.times is not None:
                self.times -= 1
                if self.times == 0:
                    data = self.data
                    self._off()
                    self.entered = 0
                    return Failure(data)
            return Failure(self.data)

    def reset(self):
        with self._lock:
            self._off()
