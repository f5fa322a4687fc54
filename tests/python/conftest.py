"""The Python package's tests: the package the build left in <build>/python (PYTHONPATH), beside the
command it was built with (PETALON), run by Debian's interpreter."""
import os
import subprocess

import pytest

COMMAND = os.environ.get("PETALON", "petalon")


def run_command(*args, check=True):
    """The command on these arguments: (exit status, standard output bytes, standard error text)."""
    done = subprocess.run([COMMAND, *map(str, args)], capture_output=True, check=False)
    if check and done.returncode != 0:
        raise AssertionError(f"petalon {' '.join(map(str, args))}: {done.stderr.decode()}")
    return done.returncode, done.stdout, done.stderr.decode()


@pytest.fixture
def command():
    return run_command


def pytest_configure(config):
    config.addinivalue_line("markers", "slow: builds or starts something big; run by a ctest of its own")
