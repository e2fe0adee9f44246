# The window tests of scan runs, of the report and of the results run the
# stand-in scanner of this build as the program's scanner, as a real child
# on the real pipe; their fixture trees are built with the stand-in's tree
# builder and read back through its records.
include_guard(GLOBAL)
vt_gui_test_library(vt_scan_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/ScanWindow.cpp
                    LIBS vt_standin_mktree vt_standin_common)
target_compile_definitions(vt_scan_window PUBLIC
                           VT_STANDIN_SCANNER="$<TARGET_FILE:vt_standin_vantor>")

function(vt_scan_window_test name)
  vt_gui_test(${name} SOURCES ${ARGN} LIBS vt_scan_window)
  add_dependencies(${name} vt_standin_vantor)
endfunction()
