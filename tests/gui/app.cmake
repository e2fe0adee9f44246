# The application shell: interface loading, the catalogue, the start
# controls and the check-mode menu, the start-up order and the closing of
# the main window.
vt_gui_test(app_shell_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app/ShellTest.cpp
            LIBS vt_main_window_fixture)
vt_gui_test(app_menu_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app/MenuTest.cpp
            LIBS vt_main_window_fixture)
# The German catalogue as the build compiles it.
if(TARGET vt_catalogues)
  vt_gui_test(app_translation_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app/TranslationTest.cpp
              LIBS vt_main_window_fixture)
  add_dependencies(app_translation_test vt_catalogues)
  target_compile_definitions(app_translation_test PRIVATE VT_CATALOGUE_DIR="${VT_CATALOGUE_DIR}")
endif()

vt_gui_test(app_startup_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app/StartupTest.cpp
            LIBS vt_main_window_fixture)
# One test runs the built program itself.
add_dependencies(app_startup_test VantorGUI_Unix)
target_compile_definitions(app_startup_test PRIVATE VT_PROGRAM="$<TARGET_FILE:VantorGUI_Unix>")
# Start and close with a failing home folder and odd settings files.
vt_gui_test(app_environment_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app/EnvironmentTest.cpp
            LIBS vt_main_window_fixture)
# The Help menu's and the support page's programs missing.
vt_gui_test(app_missing_programs_test
            SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app/MissingProgramsTest.cpp
                        LIBS vt_main_window_fixture)
# Interposes the catalogue functions, so it has a binary of its own.
vt_gui_test(app_textdomain_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app/TextDomainTest.cpp
            LIBS vt_main_window_fixture)
# The scan target list on the main window's interface file.
vt_gui_test(targets_gui_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/targets/FileListTest.cpp
            LIBS vt_main_window_fixture)

# The start controls on real scan runs, with the scan tests' window and
# stand-in scanner.
if(TARGET vt_standin_vantor)
  include(${CMAKE_CURRENT_SOURCE_DIR}/scan/ScanWindow.cmake)
  vt_scan_window_test(app_start_controls_test
                      ${CMAKE_CURRENT_SOURCE_DIR}/app/StartControlsScanTest.cpp)
endif()
