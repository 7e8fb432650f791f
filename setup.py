"""The extension module bvid._bvid, built by CMake from the project's own
build definition (python/CMakeLists.txt, with the library bvid), as
pybind11's cmake_example does: setuptools asks CMake for the one target and
packs what it built with the package's Python files.

CMake 3.25 or later and a C++20 compiler are needed, and pybind11's CMake
files (Debian: cmake, g++, python3-pybind11). CMAKE_ARGS adds arguments to
CMake's configure step; CMAKE_BUILD_PARALLEL_LEVEL sets how many compile at
once (2 unless set)."""

import os
import re
import shlex
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext
from setuptools.command.egg_info import egg_info

SOURCE_DIR = Path(__file__).resolve().parent
# Not build/, where the CMake build of the whole project usually goes.
BUILD_DIR = "build-python-setuptools"


def library_version() -> str:
    """The library's version, which is the package's: written once, in version.h."""
    header = (SOURCE_DIR / "bvid" / "include" / "bvid" / "version.h").read_text(encoding="utf-8")
    match = re.search(r'^#define BVID_VERSION_STRING "(\d+\.\d+\.\d+)"$', header, re.MULTILINE)
    if not match:
        raise RuntimeError("no BVID_VERSION_STRING in bvid/include/bvid/version.h")
    return match.group(1)


class CMakeExtension(Extension):
    """An extension that a CMake target builds, from the project's top folder."""

    def __init__(self, name: str, target: str) -> None:
        super().__init__(name, sources=[])
        self.target = target


class cmake_build_ext(build_ext):
    """Configures the project with only the Python module on, and builds it
    into the folder setuptools packs."""

    def build_extension(self, ext: Extension) -> None:
        if not isinstance(ext, CMakeExtension):
            return super().build_extension(ext)
        package_dir = Path(self.get_ext_fullpath(ext.name)).resolve().parent
        build_dir = Path(self.build_temp).resolve() / "cmake"
        configure = [
            "cmake", "-S", str(SOURCE_DIR), "-B", str(build_dir),
            f"-DCMAKE_BUILD_TYPE={'Debug' if self.debug else 'Release'}",
            "-DBVID_BUILD_PYTHON=ON", "-DBVID_BUILD_PROGRAMS=OFF", "-DBVID_BUILD_SQLITE=OFF", "-DBVID_BUILD_TESTS=OFF",
            f"-DPython3_EXECUTABLE={sys.executable}",
            f"-DBVID_PYTHON_PACKAGE_DIR={package_dir}",
            *shlex.split(os.environ.get("CMAKE_ARGS", "")),
        ]
        build = ["cmake", "--build", str(build_dir), "--target", ext.target]
        if not os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL"):
            build += ["--parallel", "2"]
        subprocess.run(configure, check=True)
        subprocess.run(build, check=True)


class egg_info_in_build(egg_info):
    """Writes the package's metadata into the build directory, not among the sources."""

    def initialize_options(self):
        super().initialize_options()
        Path(BUILD_DIR).mkdir(exist_ok=True)
        self.egg_base = BUILD_DIR


setup(
    version=library_version(),
    ext_modules=[CMakeExtension("bvid._bvid", target="bvid_python")],
    cmdclass={"build_ext": cmake_build_ext, "egg_info": egg_info_in_build},
    options={"build": {"build_base": BUILD_DIR}},
)
