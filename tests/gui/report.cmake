# The report parser in the window: crafted reports through the scan pipe
# and lines fed straight to ParserWrite.
if(TARGET VantorGUI_Unix)
  vt_gui_test(report_gui_test
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/report/ReportReplayTest.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/scan/ScanWindow.cpp)
  target_compile_definitions(report_gui_test PRIVATE
    VT_REPLAY_SCANNER="${CMAKE_CURRENT_SOURCE_DIR}/scan/replay-scanner.sh")
endif()
