# Cross build for 32-bit Windows (x86), the program's own target, with
# Debian's MinGW-w64: the 32-bit vorlix.exe runs on 32- and 64-bit Windows
# alike. Its programs run here under 32-bit Wine.
# Use: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/i686-w64-mingw32.cmake ...
set(CMAKE_SYSTEM_PROCESSOR X86)
set(VORLIX_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
