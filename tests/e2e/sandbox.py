"""Helpers for end-to-end tests that run against the sandbox device.

The sandbox is started by CTest's `sandbox.start` fixture (or by hand with
`sandbox/device start`); SANDBOX_DIR names its state directory.

    from sandbox import sandbox_env, device

    def test_something(device):          # the pytest fixture: reset before and after
        device.load_fixture("ace", "user", [{"mac": "00:00:5e:00:53:01"}])
        subprocess.run([LANSCRY_BIN, "clients"], env=sandbox_env(), ...)

A test that needs a device playing another MongoDB version starts one of its
own with the `sandbox_at` fixture (see VersionSandbox).
"""

import contextlib
import ctypes
import errno
import importlib.util
import os
import pathlib
import subprocess

import pytest

REPO = pathlib.Path(__file__).resolve().parents[2]
USER = os.environ.get("SANDBOX_USER", "lanscry-sandbox")


def _load_client():
    spec = importlib.util.spec_from_file_location("lanscry_sandbox_client", REPO / "sandbox" / "client.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


client = _load_client()


def sandbox_dir(state=None):
    """The state directory of the run's sandbox, or `state` when given."""
    if state is not None:
        return pathlib.Path(state)
    return pathlib.Path(os.environ.get("SANDBOX_DIR") or REPO / ".sandbox")


def ssh_port(state=None):
    return int((sandbox_dir(state) / "ssh.port").read_text().strip())


def password(state=None):
    return (sandbox_dir(state) / "password").read_text()


def sandbox_env(base=None, state=None):
    """The environment for running lanscry against the sandbox (the one whose
    state directory is `state`, default the run's): HOME holds the sandbox's
    known_hosts; UDM_SSH_ADDRESS and UDM_SSH_PASSWORD log in to it.

    Built on `base` (default: this process's environment) so PATH and the
    like stay; any UDM_* variable of the caller is replaced."""
    env = {k: v for k, v in (os.environ if base is None else base).items() if not k.startswith("UDM_")}
    env.update({
        "HOME": str(sandbox_dir(state) / "home"),
        "UDM_SSH_ADDRESS": "%s@127.0.0.1:%d" % (USER, ssh_port(state)),
        "UDM_SSH_PASSWORD": password(state),
        "SANDBOX_DIR": str(sandbox_dir(state)),
    })
    return env


class Device(client.DeviceClient):
    """The sandbox database's control client (sandbox/client.py)."""


@pytest.fixture
def device():
    """The sandbox device, reset to its fixtures before and after the test."""
    dev = Device()
    dev.reset()
    yield dev
    dev.reset()


# --- a device of its own, playing a chosen MongoDB version -----------------------

_CLONE_NEWNET = 0x40000000
_libc = ctypes.CDLL(None, use_errno=True)
# The same port in every namespace, so that every such device has the same
# address and lanscry's texts that name it are alike.
VERSION_SSH_PORT = 2222


def _this_thread_namespace():
    return os.open("/proc/thread-self/ns/net", os.O_RDONLY | os.O_CLOEXEC)


def _enter(namespace):
    if _libc.setns(namespace, _CLONE_NEWNET) != 0:
        code = ctypes.get_errno()
        raise OSError(code, "setns: %s" % os.strerror(code))


class VersionSandbox:
    """A sandbox device of its own that plays MongoDB `version`
    (SANDBOX_MONGO_VERSION), started by sandbox/device in a network namespace
    of its own, so that it has 127.0.0.1:27117 to itself beside the run's
    sandbox. It logs in the run's sandbox user with the run's password (the
    user and its password are shared by every sandbox of a run).

    Only this thread enters the namespace, and only within `inside()`: there
    lanscry (which inherits it), the control client and any socket reach this
    device, on 127.0.0.1 as always. Needs root; without network namespaces
    the test is skipped, or fails where every tool must be there
    (LANSCRY_REQUIRE_TOOLS)."""

    def __init__(self, version, state):
        self.version = version
        self.state = pathlib.Path(state)
        self._namespace = None

    def start(self):
        home = _this_thread_namespace()
        try:
            if _libc.unshare(_CLONE_NEWNET) != 0:
                code = ctypes.get_errno()
                message = "a device at MongoDB %s needs a network namespace: %s" % (
                    self.version, os.strerror(code))
                if code in (errno.EPERM, errno.EINVAL) and not os.environ.get("LANSCRY_REQUIRE_TOOLS"):
                    pytest.skip(message)
                pytest.fail(message)
            self._namespace = _this_thread_namespace()
            subprocess.run(["ip", "link", "set", "lo", "up"], check=True, timeout=30)
            started = subprocess.run([str(REPO / "sandbox" / "device"), "start"],
                                     env=self._device_env(), stdin=subprocess.DEVNULL,
                                     capture_output=True, text=True, timeout=300)
            if started.returncode != 0:
                self._stop_inside()
                pytest.fail("the sandbox at MongoDB %s did not start:\n%s" % (self.version, started.stderr))
        finally:
            _enter(home)
            os.close(home)
        return self

    def _device_env(self):
        env = dict(os.environ, SANDBOX_DIR=str(self.state), SANDBOX_MONGO_VERSION=self.version,
                   SANDBOX_SSH_PORT=str(VERSION_SSH_PORT), SANDBOX_USER=USER)
        if "SANDBOX_PASSWORD" not in env and (sandbox_dir() / "password").exists():
            env["SANDBOX_PASSWORD"] = password()
        return env

    @contextlib.contextmanager
    def inside(self):
        """This thread in the device's network namespace for the block."""
        assert self._namespace is not None, "the sandbox at %s is not running" % self.version
        home = _this_thread_namespace()
        try:
            _enter(self._namespace)
            yield self
        finally:
            _enter(home)
            os.close(home)

    def env(self, base=None):
        """The environment for running lanscry against this device (within `inside()`)."""
        return sandbox_env(base, state=self.state)

    def device(self):
        """The control client of this device's database (within `inside()`)."""
        return Device()

    def _stop_inside(self):
        subprocess.run([str(REPO / "sandbox" / "device"), "stop"], env=self._device_env(),
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=120)

    def stop(self):
        """Ends its sshd and database (by the process ids sandbox/device keeps)."""
        if self._namespace is None:
            return
        with self.inside():
            self._stop_inside()
        os.close(self._namespace)
        self._namespace = None


@pytest.fixture(scope="module")
def sandbox_at(tmp_path_factory):
    """Starts devices of their own: sandbox_at("3.2") returns a started
    VersionSandbox playing MongoDB 3.2. Each is stopped by `stop()` or when
    the module's tests are done, whichever comes first."""
    started = []

    def start(version):
        box = VersionSandbox(version, tmp_path_factory.mktemp("sandbox-%s-" % version))
        started.append(box)
        return box.start()

    yield start
    for box in started:
        box.stop()
