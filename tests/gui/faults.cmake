# The scanner as a failing neighbour, and scan runs that cannot start. The
# child that cannot be made needs a filter that stays on its process for
# good: that test has a binary of its own.
if(TARGET VantorGUI_Unix AND TARGET vt_standin_vantor)
  include(${CMAKE_CURRENT_LIST_DIR}/scan/ScanWindow.cmake)
  vt_scan_window_test(faults_gui_test
    ${CMAKE_CURRENT_SOURCE_DIR}/faults/FaultWindow.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/faults/ScannerFaultTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/faults/StartFailureTest.cpp)
  vt_scan_window_test(faults_nofork_gui_test
    ${CMAKE_CURRENT_SOURCE_DIR}/faults/FaultWindow.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/faults/ForkFailureTest.cpp)
endif()
