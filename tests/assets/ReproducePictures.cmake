# Runs make_pictures into the folder OUT and requires every picture it draws
# to equal the one of that name in ASSETS byte for byte.
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${TOOL} ${OUT}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "make_pictures failed (${rc})")
endif()
file(GLOB made RELATIVE ${OUT} ${OUT}/*)
list(LENGTH made count)
if(count EQUAL 0)
  message(FATAL_ERROR "make_pictures drew nothing into ${OUT}")
endif()
set(differing "")
foreach(name IN LISTS made)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${name} ${ASSETS}/${name}
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    list(APPEND differing ${name})
  endif()
endforeach()
if(differing)
  message(FATAL_ERROR "make_pictures draws these otherwise than ${ASSETS} holds them: ${differing}\n"
                      "(the update_pictures target writes them into assets/)")
endif()
message(STATUS "${count} pictures drawn as committed: ${made}")
file(REMOVE_RECURSE ${OUT})
