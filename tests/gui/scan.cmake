# Scan runs through the main window, against a scanner of the tests' own.
if(TARGET VantorGUI_Unix)
  set(_scan_fixture ${CMAKE_CURRENT_SOURCE_DIR}/scan/ScanWindow.cpp)
  vt_gui_test(scan_gui_test
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/scan/ScanRunTest.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/scan/ScanStopTest.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/scan/CureRunTest.cpp ${_scan_fixture})
  target_compile_definitions(scan_gui_test PRIVATE
    VT_REPLAY_SCANNER="${CMAKE_CURRENT_SOURCE_DIR}/scan/replay-scanner.sh")
endif()
