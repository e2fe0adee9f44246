# The report parser in the window: crafted reports and real scans through
# the scan pipe.
if(TARGET VantorGUI_Unix AND TARGET vt_standin_vantor)
  include(${CMAKE_CURRENT_LIST_DIR}/scan/ScanWindow.cmake)
  vt_scan_window_test(report_gui_test ${CMAKE_CURRENT_SOURCE_DIR}/report/ReportReplayTest.cpp)
  # The progress bar's tests count the program's calls into the toolkit, so
  # they have a program of their own.
  vt_scan_window_test(report_progress_gui_test
                      ${CMAKE_CURRENT_SOURCE_DIR}/report/ProgressBarTest.cpp)
endif()
