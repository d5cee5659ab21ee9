# Cross build for 32-bit Windows (x86), the program's own target, with
# Debian's MinGW-w64. Nothing built with it runs on this machine: its kernel
# cannot execute 32-bit x86 code, so this flavour is compiled and linked only.
# Use: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/i686-w64-mingw32.cmake ...
set(CMAKE_SYSTEM_PROCESSOR X86)
set(VORLIX_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
