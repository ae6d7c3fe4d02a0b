# Cross-builds for Windows x86-64 with Debian's mingw-w64 GCC, posix thread model (std::thread,
# std::jthread and std::mutex need it). The libraries built for the target by
# scripts/windows-deps live in QUELLORA_WINDOWS_PREFIX; programs link statically, so they run
# (under Wine, for the tests) with no DLLs beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(quellora_target x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${quellora_target}-gcc-posix)
set(CMAKE_CXX_COMPILER ${quellora_target}-g++-posix)
set(CMAKE_RC_COMPILER ${quellora_target}-windres)

set(QUELLORA_WINDOWS_PREFIX "" CACHE PATH "Where scripts/windows-deps installed the target's libraries")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUELLORA_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${quellora_target} ${QUELLORA_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config reads only the target's .pc files: ours and Debian's mingw-w64 packages' (zlib).
set(ENV{PKG_CONFIG_LIBDIR}
    "${QUELLORA_WINDOWS_PREFIX}/lib/pkgconfig:/usr/${quellora_target}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
