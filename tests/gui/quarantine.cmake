# The quarantine's window, the Quarantine button and the question "Delete
# files" asks, on the rows of real scans; the start-up after a move that
# a real process left half done.
if(TARGET VantorGUI_Unix AND TARGET vt_standin_vantor AND TARGET quarantine_crash_helper)
  include(${CMAKE_CURRENT_LIST_DIR}/scan/ScanWindow.cmake)
  set(_vt_qg ${CMAKE_CURRENT_SOURCE_DIR}/quarantine)
  vt_scan_window_test(quarantine_gui_test ${_vt_qg}/QuarantineFixture.cpp
                      ${_vt_qg}/QuarantineActionTest.cpp ${_vt_qg}/DeleteQuestionTest.cpp
                      ${_vt_qg}/QuarantineWindowTest.cpp ${_vt_qg}/StartUpTest.cpp)
  add_dependencies(quarantine_gui_test quarantine_crash_helper)
  target_compile_definitions(quarantine_gui_test PRIVATE
                             VT_CRASH_HELPER="$<TARGET_FILE:quarantine_crash_helper>")
endif()
