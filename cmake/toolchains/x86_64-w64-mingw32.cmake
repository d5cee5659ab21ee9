# Cross build for 64-bit Windows (x64) with Debian's MinGW-w64. Its test
# programs run under wine64 on this machine.
# Use: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-w64-mingw32.cmake ...
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(VORLIX_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
