"""The extension module bvid._bvid: the bindings and the C++ library's own
sources compiled together (C++20), so no CMake build is needed."""

import re
from glob import glob
from pathlib import Path

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup
from setuptools.command.egg_info import egg_info

LIBRARY = Path("bvid")
# Not build/, where the CMake build of the whole project usually goes.
BUILD_DIR = "build-python-setuptools"


def library_version() -> str:
    header = (LIBRARY / "include" / "bvid" / "version.h").read_text(encoding="utf-8")
    match = re.search(r'^#define BVID_VERSION_STRING "(\d+\.\d+\.\d+)"$', header, re.MULTILINE)
    if not match:
        raise RuntimeError("no BVID_VERSION_STRING in bvid/include/bvid/version.h")
    return match.group(1)


# Compiles the sources two at a time (NPY_NUM_BUILD_JOBS sets another number).
ParallelCompile("NPY_NUM_BUILD_JOBS", default=2).install()

extension = Pybind11Extension(
    "bvid._bvid",
    sorted(glob("python/src/*.cpp")) + sorted(glob(str(LIBRARY / "src" / "**" / "*.cpp"), recursive=True)),
    include_dirs=[str(LIBRARY / "include"), "python/src"],
    depends=sorted(glob("python/src/*.h")) + sorted(glob(str(LIBRARY / "include" / "bvid" / "**" / "*.h"), recursive=True)),
    cxx_std=20,
)



class egg_info_in_build(egg_info):
    """Writes the package's metadata into the build directory, not among the sources."""

    def initialize_options(self):
        super().initialize_options()
        Path(BUILD_DIR).mkdir(exist_ok=True)
        self.egg_base = BUILD_DIR


setup(
    version=library_version(),
    ext_modules=[extension],
    cmdclass={"build_ext": build_ext, "egg_info": egg_info_in_build},
    options={"build": {"build_base": BUILD_DIR}},
)
