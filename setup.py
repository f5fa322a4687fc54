"""pip's build of the Python package: CMake builds the module and installs the package alone
(cmake --install --component python), with the host library and the layout module it loads.

    /usr/bin/python3 -m venv --system-site-packages ENV
    ENV/bin/pip install --no-build-isolation --no-index .
"""
import re
from pathlib import Path

from skbuild import setup

HERE = Path(__file__).resolve().parent
VERSION = re.search(r"project\(Petalon VERSION (\S+)", (HERE / "CMakeLists.txt").read_text()).group(1)

setup(
    name="petalon",
    version=VERSION,
    description="Sunburst pictures of rooted, weighted trees, from data frames, Dask and Jupyter",
    long_description=(HERE / "python" / "README.md").read_text(),
    long_description_content_type="text/markdown",
    license="MIT",
    classifiers=[
        "License :: OSI Approved :: MIT License",
        "Programming Language :: Python :: 3",
        "Programming Language :: C++",
        "Operating System :: POSIX :: Linux",
        "Framework :: Jupyter",
        "Topic :: Scientific/Engineering :: Visualization",
    ],
    python_requires=">=3.9",
    install_requires=["numpy", "pandas"],
    extras_require={"dask": ["dask", "distributed"], "jupyter": ["ipykernel"]},
    packages=["petalon"],
    package_dir={"": "python"},
    cmake_install_dir="python",
    cmake_install_target="install-python",
    cmake_args=["-DPETALON_TESTS=OFF"],
    zip_safe=False,
)
