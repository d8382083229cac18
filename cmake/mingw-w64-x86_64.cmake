# Cross build of the Windows console program zel.exe with Debian's mingw-w64 (x86-64, the
# "posix" thread model, so std::thread and std::mutex work). Use it through the preset:
#   cmake --preset windows && cmake --build build-windows
# or by hand:
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# Packages: g++-mingw-w64-x86-64-posix libz-mingw-w64-dev (and wine wine64 to run the result).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZEL_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZEL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZEL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZEL_MINGW_TRIPLET}-windres)

# Libraries and headers of the target (zlib of libz-mingw-w64-dev lies here); programs of the
# build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${ZEL_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows XP-era calls (GetVersionExA, LockFileEx, WNet*) are all there from Windows 7 on.
add_compile_definitions(WINVER=0x0601 _WIN32_WINNT=0x0601 WIN32_LEAN_AND_MEAN NOMINMAX)

# One self-contained program: no libgcc, libstdc++ or winpthread DLLs beside it; the static
# zlib rather than its DLL.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(ZLIB_USE_STATIC_LIBS ON)
set(CMAKE_CXX_STANDARD_LIBRARIES
    "-lws2_32 -lole32 -loleaut32 -luuid -lmpr -lgdi32 -lshell32 -luser32 -ladvapi32 -lkernel32"
    CACHE STRING "Windows libraries every program links" FORCE)

# Runs the cross-built test programs with Wine (when tests are run from the build folder).
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
