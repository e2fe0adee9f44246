# The desktop integration: the command line, the hand-over to a running
# window (two real processes on a bus of the test's own), notifications
# against a notification server of the test's own, the progress text and
# the file managers' per-user entries.
if(NOT TARGET vt_desktop)
  return()
endif()
set(_vt_dt_dir ${CMAKE_CURRENT_SOURCE_DIR}/desktop)

function(vt_desktop_test name)
  vt_unit_test(${name} SOURCES ${ARGN} ${_vt_dt_dir}/TestCatalogue.cpp LIBS vt_desktop)
  target_compile_definitions(${name} PRIVATE VT_VERSION="${PROJECT_VERSION}")
endfunction()

vt_desktop_test(desktop_command_line_test ${_vt_dt_dir}/CommandLineTest.cpp)
vt_desktop_test(desktop_progress_text_test ${_vt_dt_dir}/ProgressTextTest.cpp)
vt_desktop_test(desktop_user_actions_test ${_vt_dt_dir}/UserActionsTest.cpp ${_vt_dt_dir}/Child.cpp)
vt_desktop_test(desktop_notification_test ${_vt_dt_dir}/NotificationTest.cpp
                ${_vt_dt_dir}/NotificationServer.cpp ${_vt_dt_dir}/PrivateBus.cpp)

# A second start is a second process: the test runs this small program,
# which links the module as the real program does, more than once.
add_executable(desktop_instance_probe ${_vt_dt_dir}/InstanceProbe.cpp)
target_link_libraries(desktop_instance_probe PRIVATE vt_desktop vt_warnings)
vt_desktop_test(desktop_single_instance_test ${_vt_dt_dir}/SingleInstanceTest.cpp
                ${_vt_dt_dir}/PrivateBus.cpp ${_vt_dt_dir}/Child.cpp)
target_compile_definitions(desktop_single_instance_test
                           PRIVATE VT_INSTANCE_PROBE="$<TARGET_FILE:desktop_instance_probe>")
add_dependencies(desktop_single_instance_test desktop_instance_probe)
