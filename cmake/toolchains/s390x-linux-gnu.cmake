# Cross build for IBM Z, 64-bit and big-endian: see linux-gnu-cross.cmake.
set(RAVLIN_CROSS_TRIPLE s390x-linux-gnu)
set(RAVLIN_CROSS_PROCESSOR s390x)
set(RAVLIN_CROSS_QEMU qemu-s390x)
set(RAVLIN_CROSS_DEB_ARCH s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
