# Cross build for 64-bit Windows with Debian's MinGW-w64 compilers.
#
# The "-posix" compilers are used: their C++ runtime has std::thread,
# std::mutex and std::future (on winpthreads). Everything is linked
# statically, so no MinGW DLL travels with an executable. Built programs run
# on this machine under Wine, which CMake uses as the emulator (tests, and
# any build step that runs a built program).
#
# Libraries built for Windows are looked for in MinGW's own prefix and in
# TARNWICK_WINDOWS_PREFIX, a folder holding what was cross-built or staged
# for this build (GoogleTest, the header-only JSON library); see
# scripts/test-windows.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TARNWICK_MINGW_TRIPLE x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER ${TARNWICK_MINGW_TRIPLE}-gcc-posix REQUIRED)
find_program(CMAKE_CXX_COMPILER ${TARNWICK_MINGW_TRIPLE}-g++-posix REQUIRED)
find_program(CMAKE_RC_COMPILER ${TARNWICK_MINGW_TRIPLE}-windres REQUIRED)
find_program(CMAKE_AR ${TARNWICK_MINGW_TRIPLE}-gcc-ar-posix)
find_program(CMAKE_RANLIB ${TARNWICK_MINGW_TRIPLE}-gcc-ranlib-posix)
# The package's executable ships without its debug information (host/win32).
find_program(CMAKE_OBJCOPY ${TARNWICK_MINGW_TRIPLE}-objcopy)
find_program(CMAKE_STRIP ${TARNWICK_MINGW_TRIPLE}-strip)
find_program(CMAKE_OBJDUMP ${TARNWICK_MINGW_TRIPLE}-objdump)

# The same commit builds to the same bytes in any folder: the folders of
# this build (sources, build folder, the prefix below) are written by fixed
# names wherever the compiler would write them (__FILE__, debug
# information), the prefix last because it may lie inside the build folder's
# name (the last map that matches wins). The flags are set, not appended: a
# toolchain file may be read more than once.
set(reproducible_flags "-ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build")
if(TARNWICK_WINDOWS_PREFIX)
  string(APPEND reproducible_flags " -ffile-prefix-map=${TARNWICK_WINDOWS_PREFIX}=prefix")
endif()
set(CMAKE_C_FLAGS_INIT "${reproducible_flags}")
set(CMAKE_CXX_FLAGS_INIT "${reproducible_flags}")

# The C and C++ runtimes, libgcc and winpthreads go into each executable.
# The PE header carries no time stamp (zero): the build's clock is not part
# of the program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")

# Wine runs the built programs. Debian's wine package provides `wine`,
# which starts 64-bit programs with its 64-bit loader.
find_program(TARNWICK_WINE wine)
if(TARNWICK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TARNWICK_WINE})
endif()

# Try-compile projects see the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TARNWICK_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${TARNWICK_MINGW_TRIPLE})
if(TARNWICK_WINDOWS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${TARNWICK_WINDOWS_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
