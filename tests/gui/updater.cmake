# The updater window: the stand-in updater of the installation, and
# updaters of the tests' own that show how they were started and stopped
# and how they ended.
get_property(_vt_updater_in_program GLOBAL PROPERTY VT_UPDATER_IN_PROGRAM)
if(_vt_updater_in_program AND TARGET vt_standin_updater)
  vt_gui_test(updater_window_test
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/updater/UpdaterFixture.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/updater/UpdaterWindowTest.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/updater/UpdaterResultTest.cpp
    LIBS vt_standin_common)
  target_compile_definitions(updater_window_test PRIVATE
    VT_STANDIN_UPDATER="$<TARGET_FILE:vt_standin_updater>")
  add_dependencies(updater_window_test vt_standin_updater)
endif()

# Its interface file is a valid libglade 2 description.
find_program(VT_XMLLINT xmllint)
if(VT_XMLLINT AND EXISTS /usr/share/xml/libglade/glade-2.0.dtd)
  add_test(NAME updater_glade_dtd
           COMMAND ${VT_XMLLINT} --noout --nonet --dtdvalid /usr/share/xml/libglade/glade-2.0.dtd
                   ${CMAKE_SOURCE_DIR}/data/glade/Updater.glade)
  set_tests_properties(updater_glade_dtd PROPERTIES LABELS gui)
endif()
