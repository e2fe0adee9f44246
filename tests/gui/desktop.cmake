# The main window at the desktop: the program's command line and a second
# start handing over to the window (the real program as a second process,
# on a session bus of the test's own), targets and window size across
# starts, files dropped on the window, the progress text and time left,
# the notification at a run's end (against a notification server of the
# test's own), and Help > About.
set(_vt_dg ${CMAKE_CURRENT_SOURCE_DIR}/desktop)
set(_vt_dg_unit ${CMAKE_SOURCE_DIR}/tests/unit/desktop)
pkg_check_modules(VT_DESKTOP_X11 REQUIRED IMPORTED_TARGET x11)
set(_vt_dg_support ${_vt_dg}/DesktopTest.cpp ${_vt_dg_unit}/PrivateBus.cpp
    ${_vt_dg_unit}/NotificationServer.cpp)

function(vt_desktop_gui name)
  target_link_libraries(${name} PRIVATE PkgConfig::VT_DESKTOP_X11)
  add_dependencies(${name} VantorGUI_Unix)
  target_compile_definitions(${name} PRIVATE VT_PROGRAM="$<TARGET_FILE:VantorGUI_Unix>"
                             VT_PROGRAM_VERSION="${PROJECT_VERSION}")
endfunction()

vt_gui_test(desktop_program_test SOURCES ${_vt_dg}/ProgramTest.cpp ${_vt_dg_support}
            LIBS vt_main_window_fixture)
vt_desktop_gui(desktop_program_test)

if(TARGET vt_standin_vantor)
  include(${CMAKE_CURRENT_SOURCE_DIR}/scan/ScanWindow.cmake)
  vt_scan_window_test(desktop_run_test ${_vt_dg}/RunTest.cpp ${_vt_dg_support})
  vt_desktop_gui(desktop_run_test)
endif()

# Drops come from another program, as from a file manager.
add_executable(desktop_drag_source ${_vt_dg}/DragSource.cpp)
target_link_libraries(desktop_drag_source PRIVATE PkgConfig::GUI vt_warnings)
vt_gui_test(desktop_drop_test SOURCES ${_vt_dg}/DropTest.cpp ${_vt_dg_support}
            LIBS vt_main_window_fixture)
vt_desktop_gui(desktop_drop_test)
add_dependencies(desktop_drop_test desktop_drag_source)
target_compile_definitions(desktop_drop_test
                           PRIVATE VT_DRAG_SOURCE="$<TARGET_FILE:desktop_drag_source>")

if(TARGET vt_catalogues)
  vt_gui_test(desktop_about_test SOURCES ${_vt_dg}/AboutTest.cpp ${_vt_dg_support}
              LIBS vt_main_window_fixture)
  vt_desktop_gui(desktop_about_test)
  add_dependencies(desktop_about_test vt_catalogues)
  target_compile_definitions(desktop_about_test PRIVATE VT_CATALOGUE_DIR="${VT_CATALOGUE_DIR}")
endif()
