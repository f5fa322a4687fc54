"""pip's offline install from a checkout into a virtual environment of Debian's interpreter with
its packages: the installed package carries its module, the host library and the layout module,
and draws without the build tree or the source tree."""
import os
import shutil
import subprocess
import sys

import pytest

SOURCE = os.environ.get("PETALON_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))


def checkout(destination):
    """The files of the source tree that git knows of (committed or not), as a checkout has them."""
    listed = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"], cwd=SOURCE,
                            check=True, capture_output=True).stdout.split(b"\0")
    for name in filter(None, (os.fsdecode(n) for n in listed)):
        source = os.path.join(SOURCE, name)
        if os.path.isfile(source):
            os.makedirs(os.path.dirname(os.path.join(destination, name)), exist_ok=True)
            shutil.copy2(source, os.path.join(destination, name))


@pytest.mark.slow
def test_pip_installs_offline_into_a_venv(tmp_path):
    source, venv = tmp_path / "petalon", tmp_path / "venv"
    checkout(source)
    subprocess.run(["/usr/bin/python3", "-m", "venv", "--system-site-packages", venv], check=True)
    environment = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "PIP_INDEX_URL")}
    environment["CMAKE_BUILD_PARALLEL_LEVEL"] = str(os.cpu_count() or 2)
    done = subprocess.run([venv / "bin" / "pip", "install", "--no-build-isolation", "--no-index", "."], cwd=source,
                          env=environment, capture_output=True, text=True)
    assert done.returncode == 0, done.stdout[-4000:] + done.stderr[-4000:]
    shutil.rmtree(source)  # the installed package needs nothing of the checkout
    script = ("import petalon, os, sys\n"
              "fig = petalon.sunburst({'a': ['x', 'x', 'y'], 'b': ['p', 'q', 'r'], 'n': [1, 2, 3]}, path=['a', 'b'], values='n')\n"
              "fig.write(sys.argv[1])\n"
              "print(petalon.__file__)\n")
    done = subprocess.run([venv / "bin" / "python", "-c", script, tmp_path / "out.png"], cwd=tmp_path, env=environment,
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    package = os.path.dirname(done.stdout.strip())
    assert package.startswith(str(venv)), package
    assert (tmp_path / "out.png").read_bytes()[:4] == b"\x89PNG"
    for carried in ("lib/libvelmora.so.0", "lib/petalon/libpetalon.so"):
        assert os.path.isfile(os.path.join(package, carried)) and not os.path.islink(os.path.join(package, carried))
    # What the module loads comes from the package, not from a build tree or the system.
    maps = subprocess.run([venv / "bin" / "python", "-c",
                           "import petalon, sys; petalon.sunburst({'name': 'r', 'size': 1}); "
                           "print(open('/proc/self/maps').read())"], env=environment, capture_output=True, text=True,
                          check=True).stdout
    loaded = {line.split()[-1] for line in maps.splitlines() if "velmora" in line or "libpetalon" in line}
    assert loaded and all(path.startswith(package) for path in loaded), loaded
    metadata = subprocess.run([venv / "bin" / "pip", "show", "petalon"], env=environment, capture_output=True, text=True,
                              check=True).stdout
    assert "License: MIT" in metadata
