# The results tree and its actions in the main window, on the rows of real
# scans.
if(TARGET VantorGUI_Unix AND TARGET vt_standin_vantor)
  include(${CMAKE_CURRENT_LIST_DIR}/scan/ScanWindow.cmake)
  vt_scan_window_test(results_gui_test ${CMAKE_CURRENT_SOURCE_DIR}/results/ResultActionsTest.cpp
                      ${CMAKE_CURRENT_SOURCE_DIR}/results/ResultTreeRowsTest.cpp
                      ${CMAKE_CURRENT_SOURCE_DIR}/results/ResultModelTest.cpp
                      ${CMAKE_CURRENT_SOURCE_DIR}/results/StatusSizesTest.cpp)
endif()
