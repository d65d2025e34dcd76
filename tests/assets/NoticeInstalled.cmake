# Installs the build into a scratch prefix and checks that the credit the
# piano samples' licence asks for is installed with the program.
# cmake -DBUILD_DIR=... -DPREFIX=... -P NoticeInstalled.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
set(notice ${PREFIX}/share/doc/tonvell/NOTICE)
if(NOT EXISTS ${notice})
  message(FATAL_ERROR "not installed: share/doc/tonvell/NOTICE")
endif()
file(READ ${notice} text)
foreach(needed "Salamander Grand Piano V3" "Alexander Holm" "https://creativecommons.org/licenses/by/3.0/"
               "https://archive.org/details/SalamanderGrandPianoV3" "retuned" "shortened" "encoded"
               "Copyright (c) 2019 Jan Forst")
  string(FIND "${text}" "${needed}" at)
  if(at LESS 0)
    message(FATAL_ERROR "NOTICE lacks \"${needed}\"")
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
