# Installs the build into a scratch prefix and checks that the program, its
# desktop entry and its icons land where a Linux desktop looks for them, and
# that the credit the piano samples' licence asks for is installed with them.
# cmake -DBUILD_DIR=... -DPREFIX=... -DBINDIR=games -P InstallCheck.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
foreach(file ${BINDIR}/Tonvell ${BINDIR}/tonvell-launcher share/applications/tonvell.desktop
             share/icons/hicolor/32x32/apps/tonvell.png
             share/icons/hicolor/64x64/apps/tonvell.png
             share/icons/hicolor/256x256/apps/tonvell.png)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
file(STRINGS ${PREFIX}/share/applications/tonvell.desktop entry)
foreach(line "Exec=tonvell-launcher" "Icon=tonvell" "Type=Application")
  list(FIND entry "${line}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the desktop entry lacks ${line}")
  endif()
endforeach()
set(notice ${PREFIX}/share/doc/tonvell/NOTICE)
if(NOT EXISTS ${notice})
  message(FATAL_ERROR "not installed: share/doc/tonvell/NOTICE")
endif()
file(READ ${notice} text)
foreach(needed "Salamander Grand Piano V3" "Alexander Holm" "https://creativecommons.org/licenses/by/3.0/"
               "https://archive.org/details/SalamanderGrandPianoV3" "retuned" "shortened" "encoded"
               "Copyright (c) 2019 Jan Forst"
               # the other voices' SoundFont
               "MuseScore_General SoundFont" "musescore-general-soundfont-lossless"
               "Copyright (c) 2000-2002, 2008 Frank Wen" "Michael Cowgill" "S. Christian Collins")
  string(FIND "${text}" "${needed}" at)
  if(at LESS 0)
    message(FATAL_ERROR "NOTICE lacks \"${needed}\"")
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
