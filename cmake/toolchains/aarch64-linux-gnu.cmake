# Cross build for 64-bit Arm, little-endian: see linux-gnu-cross.cmake.
set(RAVLIN_CROSS_TRIPLE aarch64-linux-gnu)
set(RAVLIN_CROSS_PROCESSOR aarch64)
set(RAVLIN_CROSS_QEMU qemu-aarch64)
set(RAVLIN_CROSS_DEB_ARCH arm64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
