# The history in the window: every run recorded, the History window, the
# export of a run and of the results, the loading of a run back into the
# results; and the Schedule dialog.
if(TARGET VantorGUI_Unix AND TARGET vt_standin_vantor)
  include(${CMAKE_CURRENT_LIST_DIR}/scan/ScanWindow.cmake)
  set(_vt_hist_gui ${CMAKE_CURRENT_SOURCE_DIR}/history)
  vt_scan_window_test(history_gui_test
    ${_vt_hist_gui}/HistoryFixture.cpp ${_vt_hist_gui}/RecorderTest.cpp
    ${_vt_hist_gui}/HistoryWindowTest.cpp ${_vt_hist_gui}/ExportTest.cpp)
  target_link_libraries(history_gui_test PRIVATE vt_history)
endif()
# The Schedule dialog, with stand-ins of systemctl and crontab.
vt_gui_test(schedule_gui_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/history/ScheduleDialogTest.cpp
            LIBS vt_schedule vt_history)
