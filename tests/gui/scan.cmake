# Scan runs through the main window.
if(TARGET VantorGUI_Unix AND TARGET vt_standin_vantor)
  include(${CMAKE_CURRENT_LIST_DIR}/scan/ScanWindow.cmake)
  vt_scan_window_test(scan_gui_test
    ${CMAKE_CURRENT_SOURCE_DIR}/scan/ScanRunTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/scan/ScanStopTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/scan/CureRunTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/scan/CloseDuringScanTest.cpp)
endif()
