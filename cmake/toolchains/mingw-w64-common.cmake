# Shared part of the MinGW-w64 cross toolchains: Debian's compilers with the
# POSIX thread model (std::thread and std::mutex work), everything searched in
# the target's root only, and the compiler's own runtime (libstdc++, libgcc,
# winpthread) linked statically, so an .exe runs on Windows or under Wine
# without any DLL beside it. The including file sets VORLIX_MINGW_TRIPLE.
set(CMAKE_SYSTEM_NAME Windows)
# Windows 10 (1703) is the oldest that runs what we build: Qt 6 imports its
# functions (shcore, the synchronisation API set, per-monitor DPI) directly.
set(CMAKE_SYSTEM_VERSION 10.0)

set(CMAKE_C_COMPILER ${VORLIX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VORLIX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VORLIX_MINGW_TRIPLE}-windres)

# Further roots (a MinGW build of a library, say) may be given with
# -DCMAKE_FIND_ROOT_PATH=...; the compiler's own root is always searched.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${VORLIX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
