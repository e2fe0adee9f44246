# A GUI test on the main window with the shell's fixture. The fixture
# requires every handler of the shell that this build contains: those of
# the target list when targets/ is built, the closing ones with the program.
include_guard(GLOBAL)
function(vt_app_test name)
  vt_gui_test(${name} ${ARGN})
  if(TARGET VantorGUI_Unix)
    target_compile_definitions(${name} PRIVATE VT_PROGRAM_BUILT)
  endif()
  if("targets" IN_LIST VT_SUBDIRS AND EXISTS ${CMAKE_SOURCE_DIR}/targets/CMakeLists.txt)
    target_compile_definitions(${name} PRIVATE VT_TARGETS_BUILT)
  endif()
endfunction()
