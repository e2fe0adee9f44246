# The results tree and its actions in the main window.
if(TARGET VantorGUI_Unix)
  vt_gui_test(results_gui_test
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/results/ResultActionsTest.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/scan/ScanWindow.cpp)
  target_compile_definitions(results_gui_test PRIVATE
    VT_REPLAY_SCANNER="${CMAKE_CURRENT_SOURCE_DIR}/scan/replay-scanner.sh")
endif()
