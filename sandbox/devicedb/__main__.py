"""Runs the device database: python3 -m devicedb --data DIR [--state DIR] [--port N]
[--mongo-version V] (default: SANDBOX_MONGO_VERSION, else versions.DEFAULT)."""

import argparse
import logging
import os
import signal
import sys
import threading

from .device import Device
from .server import DeviceServer
from . import versions


def main():
    parser = argparse.ArgumentParser(prog="devicedb")
    parser.add_argument("--data", required=True, help="fixture directory (catalog.json)")
    parser.add_argument("--state", default=None, help="state directory (pid file)")
    parser.add_argument("--port", type=int, default=27117)
    parser.add_argument("--pidfile", default=None)
    parser.add_argument("--verbose", action="store_true", help="log every command")
    parser.add_argument("--mongo-version",
                        default=os.environ.get("SANDBOX_MONGO_VERSION") or versions.DEFAULT,
                        help="the MongoDB version the device plays: %s"
                        % ", ".join(versions.VERSIONS))
    parser.add_argument("--check-version", action="store_true",
                        help="print the version --mongo-version names and exit; fail if the device cannot play it")
    args = parser.parse_args()
    try:
        versions.facts(args.mongo_version)
    except ValueError as err:
        sys.exit("devicedb: %s" % err)
    if args.check_version:
        print(args.mongo_version)
        return 0

    logging.basicConfig(
        level=logging.DEBUG if args.verbose else logging.INFO, stream=sys.stderr,
        format="%(asctime)s %(levelname)s %(threadName)s %(message)s")
    log = logging.getLogger("devicedb")

    device = Device(os.path.abspath(args.data), args.state and os.path.abspath(args.state),
                    args.mongo_version)
    server = DeviceServer(device, args.port)
    try:
        server.run()
    except OSError as err:
        log.error("cannot listen on 127.0.0.1:%d: %s", args.port, err)
        return 1
    if args.pidfile:
        tmp = args.pidfile + ".tmp"
        with open(tmp, "w") as f:
            f.write("%d\n" % os.getpid())
        os.replace(tmp, args.pidfile)
    log.info("listening on 127.0.0.1:%d, pid %d, MongoDB %s, fixtures from %s",
             server.port, os.getpid(), device.facts.version, device.data_dir)

    done = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: done.set())
    signal.signal(signal.SIGINT, lambda *_: done.set())
    done.wait()
    log.info("shutting down")
    server.stop()
    if args.pidfile:
        try:
            os.unlink(args.pidfile)
        except OSError:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
