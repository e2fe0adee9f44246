# The updater window: the stand-in updater of the installation, and
# updaters of the tests' own that show how they were started and stopped
# and how they ended.
if(TARGET vt_standin_updater)
  vt_gui_test(updater_window_test
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/updater/UpdaterFixture.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/updater/UpdaterWindowTest.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/updater/UpdaterResultTest.cpp
    LIBS vt_standin_common)
  target_compile_definitions(updater_window_test PRIVATE
    VT_STANDIN_UPDATER="$<TARGET_FILE:vt_standin_updater>")
  add_dependencies(updater_window_test vt_standin_updater)
endif()
