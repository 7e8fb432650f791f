# Cross-compiling for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu.
# Libraries for the target (GoogleTest) come from Debian's arm64 packages,
# installed beside the native ones (multiarch: /usr/lib/aarch64-linux-gnu).
# Where qemu-user-static is installed, CMake and CTest run the programs
# built (test discovery, the tests themselves) under it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# The cross C library, and what the arm64 packages installed.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# pkg-config reads only the arm64 packages' files: the native ones would
# hand x86-64 libraries to the linker.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)

if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(QEMU_AARCH64 qemu-aarch64-static)
  if(QEMU_AARCH64)
    # -L: where the emulated programs' dynamic loader and libraries are.
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_AARCH64} -L /usr/aarch64-linux-gnu)
  endif()
endif()
