# Cross-building for 64-bit Windows with Debian's MinGW-w64 (gcc, posix
# threads). TONVELL_WINDOWS_DEPS names the folder that holds the cross-built
# Qt, SDL2 and mpg123 (packaging/windows/build-deps.sh prints it).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TONVELL_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TONVELL_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TONVELL_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TONVELL_MINGW}-windres)
set(CMAKE_AR ${TONVELL_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${TONVELL_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT TONVELL_WINDOWS_DEPS AND DEFINED ENV{TONVELL_WINDOWS_DEPS})
  set(TONVELL_WINDOWS_DEPS $ENV{TONVELL_WINDOWS_DEPS})
endif()
# Try-compile projects see the same folders.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TONVELL_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${TONVELL_MINGW})
if(TONVELL_WINDOWS_DEPS)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${TONVELL_WINDOWS_DEPS})
  list(APPEND CMAKE_PREFIX_PATH ${TONVELL_WINDOWS_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config looks only at the cross-built libraries.
if(TONVELL_WINDOWS_DEPS)
  set(ENV{PKG_CONFIG_LIBDIR} ${TONVELL_WINDOWS_DEPS}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()

# The programs run under Wine (tests, try-runs).
find_program(TONVELL_WINE NAMES wine wine64)
if(TONVELL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TONVELL_WINE})
endif()
