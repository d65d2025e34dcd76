# The bare Qt window the start-up benchmarks measure the program against
# (bare_window.cpp with the keyboard picture), for Linux (bench/startup)
# and for Windows under Wine (bench/windows) alike.
function(tonvell_bare_window target)
  add_executable(${target} ${ARGN} ${CMAKE_SOURCE_DIR}/bench/startup/bare_window.cpp)
  target_link_libraries(${target} PRIVATE Qt6::Widgets)
  set_source_files_properties(${TONVELL_ASSETS_DIR}/keyboard.png PROPERTIES QT_RESOURCE_ALIAS keyboard.png)
  qt_add_resources(${target} bare_pictures PREFIX "/" FILES ${TONVELL_ASSETS_DIR}/keyboard.png)
endfunction()
