# Windows x86-64 with Debian's mingw-w64 (the POSIX-threads compiler, which has
# std::thread and the rest of C++20's library), tests run under wine:
#
#   cmake -S . -B build/windows --toolchain cmake/toolchains/x86_64-w64-mingw32.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
find_program(RAVLIN_WINE NAMES wine wine64)
if(RAVLIN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${RAVLIN_WINE})
endif()
# Every program is linked statically, so that it needs no DLL of the compiler's
# (libstdc++, libgcc, winpthread) beside it: only KERNEL32 and msvcrt.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
