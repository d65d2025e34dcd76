# The unit tests cross-built for Windows and run under Wine (ctest runs each
# test program through CMAKE_CROSSCOMPILING_EMULATOR). GoogleTest is built
# from Debian's sources (package googletest), with the same compiler.
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(lib gtest gtest_main gmock gmock_main)
  if(NOT TARGET GTest::${lib})
    add_library(GTest::${lib} ALIAS ${lib})
  endif()
endforeach()
include(GoogleTest)

# Wine starts in a few tenths of a second, so each test program is one test
# (all its cases in one run) rather than one Wine start per case. The
# programs run in a Wine prefix of the build's own.
set(TONVELL_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
function(gtest_discover_tests target)
  cmake_parse_arguments(arg "" "" "PROPERTIES" ${ARGN})
  # Wine finds the DLLs (Qt, mpg123, SDL2, the runtime) where they were built.
  set(dlls "Z:${TONVELL_WINDOWS_DEPS}/bin\\;Z:/usr/lib/gcc/x86_64-w64-mingw32/${CMAKE_CXX_COMPILER_VERSION}-posix\\;Z:/usr/lib/gcc/x86_64-w64-mingw32/12-posix\\;Z:/usr/x86_64-w64-mingw32/lib")
  set(environment WINEPREFIX=${TONVELL_WINEPREFIX} WINEDEBUG=-all "WINEPATH=${dlls}")
  list(FIND arg_PROPERTIES ENVIRONMENT at)
  if(at GREATER -1)
    math(EXPR at "${at} + 1")
    list(GET arg_PROPERTIES ${at} more)
    list(APPEND environment ${more})
  endif()
  add_test(NAME windows.${target} COMMAND ${target})
  set_tests_properties(windows.${target} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 600)
endfunction()
