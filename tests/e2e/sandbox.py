"""Helpers for end-to-end tests that run against the sandbox device.

The sandbox is started by CTest's `sandbox.start` fixture (or by hand with
`sandbox/device start`); SANDBOX_DIR names its state directory.

    from sandbox import sandbox_env, device

    def test_something(device):          # the pytest fixture: reset before and after
        device.load_fixture("ace", "user", [{"mac": "00:00:5e:00:53:01"}])
        subprocess.run([LANSCRY_BIN, "clients"], env=sandbox_env(), ...)
"""

import importlib.util
import os
import pathlib

import pytest

REPO = pathlib.Path(__file__).resolve().parents[2]
USER = os.environ.get("SANDBOX_USER", "lanscry-sandbox")


def _load_client():
    spec = importlib.util.spec_from_file_location("lanscry_sandbox_client", REPO / "sandbox" / "client.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


client = _load_client()


def sandbox_dir():
    return pathlib.Path(os.environ.get("SANDBOX_DIR") or REPO / ".sandbox")


def ssh_port():
    return int((sandbox_dir() / "ssh.port").read_text().strip())


def password():
    return (sandbox_dir() / "password").read_text()


def sandbox_env(base=None):
    """The environment for running lanscry against the sandbox: HOME holds the
    sandbox's known_hosts; UDM_SSH_ADDRESS and UDM_SSH_PASSWORD log in to it.

    Built on `base` (default: this process's environment) so PATH and the
    like stay; any UDM_* variable of the caller is replaced."""
    env = {k: v for k, v in (os.environ if base is None else base).items() if not k.startswith("UDM_")}
    env.update({
        "HOME": str(sandbox_dir() / "home"),
        "UDM_SSH_ADDRESS": "%s@127.0.0.1:%d" % (USER, ssh_port()),
        "UDM_SSH_PASSWORD": password(),
        "SANDBOX_DIR": str(sandbox_dir()),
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
