# Awkward file names through the whole road of a scan: list file, report,
# results, Delete and Cure, and what the windows show of them.
if(TARGET VantorGUI_Unix AND TARGET vt_standin_vantor)
  include(${CMAKE_CURRENT_LIST_DIR}/scan/ScanWindow.cmake)
  vt_scan_window_test(oddnames_gui_test ${CMAKE_CURRENT_SOURCE_DIR}/oddnames/OddNamesTest.cpp)
endif()
