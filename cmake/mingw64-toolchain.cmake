# Cross-compiles for 64-bit Windows with Debian's mingw-w64; tests and test
# discovery run the programs under wine. The libraries come from the folder
# that scripts/windows/deps.sh builds and prints:
#   cmake -S . -B build/windows -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw64-toolchain.cmake \
#     -DZAVRIN_WINDOWS_DEPS="$(scripts/windows/deps.sh)"
# (or the environment variable ZAVRIN_WINDOWS_DEPS instead of the -D).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The posix thread model: GCC 12's win32 model has no std::thread or
# std::mutex.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(NOT ZAVRIN_WINDOWS_DEPS AND DEFINED ENV{ZAVRIN_WINDOWS_DEPS})
  set(ZAVRIN_WINDOWS_DEPS "$ENV{ZAVRIN_WINDOWS_DEPS}")
endif()
if(NOT ZAVRIN_WINDOWS_DEPS)
  message(FATAL_ERROR "No Windows libraries: pass -DZAVRIN_WINDOWS_DEPS=\"$(scripts/windows/deps.sh)\"")
endif()
set(ZAVRIN_WINDOWS_DEPS "${ZAVRIN_WINDOWS_DEPS}" CACHE PATH
  "Tcl/Tk, ICU and GoogleTest for Windows, as scripts/windows/deps.sh builds them")
# The compiler checks read this file again in projects of their own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZAVRIN_WINDOWS_DEPS)

# Libraries, headers and packages only from mingw-w64 and the dependency
# folder, never the host's; programs (tools run at build time) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${ZAVRIN_WINDOWS_DEPS}")
list(APPEND CMAKE_PREFIX_PATH "${ZAVRIN_WINDOWS_DEPS}")
if(NOT DEFINED ICU_ROOT)
  set(ICU_ROOT "${ZAVRIN_WINDOWS_DEPS}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# wine's 64-bit loader, run through scripts/windows/wine-run.sh with the
# settings of scripts/windows/wine-env.sh, so that no test ever makes or
# uses ~/.wine. The tests have a prefix of their own in the build folder,
# which no program started by hand shares. DISPLAY (for the window's tests)
# comes from the caller.
find_program(ZAVRIN_WINE64 wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT ZAVRIN_WINE64)
  find_program(ZAVRIN_WINE64 wine64)
endif()
if(ZAVRIN_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR
    env "ZAVRIN_WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix"
    bash "${CMAKE_CURRENT_LIST_DIR}/../scripts/windows/wine-run.sh" "${ZAVRIN_WINE64}")
else()
  message(WARNING "No wine64: the Windows programs build, but neither their tests nor test discovery run")
endif()
