# vantor-scan as a user runs it: the command (with the stand-in scanner of
# this build as its scanner) started as a real process, on a pipe or on a
# pseudo-terminal, interrupted, with and without a desktop session bus.
if(NOT TARGET vantor_gui OR NOT TARGET vt_standin_vantor OR NOT TARGET vt_desktop)
  return()
endif()
set(_vt_cli_dir ${CMAKE_CURRENT_SOURCE_DIR}/scancommand)

add_executable(vt_scan_command_driver ${_vt_cli_dir}/Driver.cpp)
target_sources(vt_scan_command_driver PRIVATE $<TARGET_OBJECTS:vantor_gui>)
target_link_libraries(vt_scan_command_driver PRIVATE vantor_gui vt_warnings)
target_compile_definitions(vt_scan_command_driver PRIVATE
                           VT_STANDIN_SCANNER="$<TARGET_FILE:vt_standin_vantor>")

vt_unit_test(scan_command_test
  SOURCES ${_vt_cli_dir}/CommandFixture.cpp ${_vt_cli_dir}/ScanCommandTest.cpp
          ${_vt_cli_dir}/InterruptTest.cpp ${_vt_cli_dir}/NotifyTest.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/desktop/PrivateBus.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/desktop/NotificationServer.cpp
  LIBS vt_history vt_config vt_standin_mktree vt_standin_common vt_desktop)
target_include_directories(scan_command_test PRIVATE ${_vt_cli_dir} ${CMAKE_SOURCE_DIR}/standin)
add_dependencies(scan_command_test vt_scan_command_driver vt_standin_vantor)
target_compile_definitions(scan_command_test PRIVATE
                           VT_SCAN_COMMAND_DRIVER="$<TARGET_FILE:vt_scan_command_driver>")
