"""Command errors shaped like the server's own: {ok: 0, errmsg, code, codeName}."""

CODE_NAMES = {
    1: "InternalError",
    2: "BadValue",
    8: "UnknownError",
    9: "FailedToParse",
    11: "UserNotFound",
    13: "Unauthorized",
    14: "TypeMismatch",
    18: "AuthenticationFailed",
    26: "NamespaceNotFound",
    43: "CursorNotFound",
    50: "MaxTimeMSExpired",
    59: "CommandNotFound",
    89: "NetworkTimeout",
    91: "ShutdownInProgress",
    96: "OperationFailed",
    189: "PrimarySteppedDown",
    262: "ExceededTimeLimit",
    10107: "NotWritablePrimary",
    11600: "InterruptedAtShutdown",
    11602: "InterruptedDueToReplStateChange",
    13435: "NotPrimaryNoSecondaryOk",
}


def code_name(code):
    return CODE_NAMES.get(code, "Location%d" % code)


class CommandError(Exception):
    """A command that fails with a server error reply."""

    def __init__(self, code, errmsg, labels=None):
        super().__init__(errmsg)
        self.code = code
        self.errmsg = errmsg
        self.labels = labels or []

    def reply(self, with_code_name=True):
        """The error document; servers before 3.4 send no codeName."""
        doc = {"ok": 0.0, "errmsg": self.errmsg, "code": self.code}
        if with_code_name:
            doc["codeName"] = code_name(self.code)
        if self.labels:
            doc["errorLabels"] = list(self.labels)
        return doc


def bad_value(errmsg):
    return CommandError(2, errmsg)
