# Cross build for 32-bit Arm with hardware floating point: see linux-gnu-cross.cmake.
set(RAVLIN_CROSS_TRIPLE arm-linux-gnueabihf)
set(RAVLIN_CROSS_PROCESSOR armv7l)
set(RAVLIN_CROSS_QEMU qemu-arm)
set(RAVLIN_CROSS_DEB_ARCH armhf)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
