"""Builds the extension module brenvo._brenvo with CMake.

The codec compiles some files with their own instruction-set flags, which
only its CMake build knows, so the module is built there (the option
BRENVO_BUILD_PYTHON of the repository this folder belongs to) and copied
where setuptools expects it. Nothing is downloaded.
"""
import os
import re
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
REPOSITORY = HERE.parent


def project_version():
    """The one version of the project, from the top-level CMakeLists.txt."""
    text = (REPOSITORY / "CMakeLists.txt").read_text()
    return re.search(r"project\(brenvo VERSION (\S+)", text).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        target = Path(self.get_ext_fullpath(ext.name)).resolve()
        build = Path(self.build_temp).resolve() / "cmake"
        subprocess.run(
            [
                "cmake", "-S", str(REPOSITORY), "-B", str(build),
                "-DCMAKE_BUILD_TYPE=Release",
                "-DBRENVO_BUILD_PYTHON=ON",
                "-DBRENVO_BUILD_TESTS=OFF",
                "-DBRENVO_BUILD_BENCH=OFF",
                "-DBRENVO_INSTALL=OFF",
                f"-DPYTHON_EXECUTABLE={sys.executable}",
                f"-DBRENVO_PYTHON_MODULE_DIR={target.parent}",
            ],
            check=True,
        )
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "2")
        subprocess.run(["cmake", "--build", str(build), "--target", "_brenvo", "-j", jobs], check=True)
        if not target.exists():
            raise RuntimeError(f"the CMake build did not make {target}")


setup(
    version=project_version(),
    ext_modules=[Extension("brenvo._brenvo", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
)
