# What the cross toolchain files beside this one share; each sets
# RAVLIN_CROSS_TRIPLE, RAVLIN_CROSS_PROCESSOR, RAVLIN_CROSS_QEMU and
# RAVLIN_CROSS_DEB_ARCH, then includes this. Debian's cross compilers
# (g++-<triple>) and qemu-user are all they need:
#
#   cmake -S . -B build/cross-aarch64 \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake \
#         -DRAVLIN_STATIC_LINK=ON -DRAVLIN_TESTS=OFF
#
# tools/check-cross builds ravlin this way for each CPU and compares it, run
# under qemu, with the native build.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${RAVLIN_CROSS_PROCESSOR})

set(CMAKE_CXX_COMPILER ${RAVLIN_CROSS_TRIPLE}-g++)

# Libraries and headers come from the target's tree only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${RAVLIN_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# How CMake runs what it builds for the target; -L finds the target's dynamic
# loader and libraries when a binary is not linked statically.
set(CMAKE_CROSSCOMPILING_EMULATOR ${RAVLIN_CROSS_QEMU};-L;/usr/${RAVLIN_CROSS_TRIPLE})

# The Debian package's architecture: left alone, cpack would ask dpkg, which
# names the host's. -DCPACK_DEBIAN_PACKAGE_ARCHITECTURE=... still decides.
if(NOT DEFINED CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${RAVLIN_CROSS_DEB_ARCH})
endif()
