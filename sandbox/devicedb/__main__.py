"""Runs the device database: python3 -m devicedb --data DIR [--state DIR] [--port N]."""

import argparse
import logging
import os
import signal
import sys
import threading

from .device import Device
from .server import DeviceServer


def main():
    parser = argparse.ArgumentParser(prog="devicedb")
    parser.add_argument("--data", required=True, help="fixture directory (catalog.json)")
    parser.add_argument("--state", default=None, help="state directory (pid file)")
    parser.add_argument("--port", type=int, default=27117)
    parser.add_argument("--pidfile", default=None)
    parser.add_argument("--verbose", action="store_true", help="log every command")
    args = parser.parse_args()

    logging.basicConfig(
        level=logging.DEBUG if args.verbose else logging.INFO, stream=sys.stderr,
        format="%(asctime)s %(levelname)s %(threadName)s %(message)s")
    log = logging.getLogger("devicedb")

    device = Device(os.path.abspath(args.data), args.state and os.path.abspath(args.state))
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
    log.info("listening on 127.0.0.1:%d, pid %d, fixtures from %s", server.port, os.getpid(), device.data_dir)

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
