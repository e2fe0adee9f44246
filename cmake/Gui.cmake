# GTK+ 2 and libglade, and the OBJECT library that holds the whole program.
# Every folder of the program adds its sources to vantor_gui with
# target_sources(); the executable and the GUI tests link the same objects,
# so no handler that only an interface file names is dropped by the linker.
pkg_check_modules(GUI REQUIRED IMPORTED_TARGET gtk+-2.0 libglade-2.0 gthread-2.0)
pkg_check_modules(GMODEXP REQUIRED IMPORTED_TARGET gmodule-export-2.0)

add_library(vantor_gui OBJECT)
target_include_directories(vantor_gui PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(vantor_gui PUBLIC vt_config PkgConfig::GUI PkgConfig::GMODEXP Threads::Threads
                      PRIVATE vt_warnings)
# Handlers are looked up by name at run time.
target_compile_options(vantor_gui PRIVATE -fvisibility=default)
target_compile_definitions(vantor_gui PUBLIC GETTEXT_PACKAGE="VantorGUI_Unix"
                           VT_SOURCE_DATA_DIR="${CMAKE_SOURCE_DIR}/data")

# vt_whole_program(<target>): gives an executable the whole program, every
# handler included, and exports it to the run-time symbol lookup through
# which interface files bind their handlers.
function(vt_whole_program target)
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:vantor_gui>)
  target_link_libraries(${target} PRIVATE vantor_gui PkgConfig::GMODEXP)
  target_link_options(${target} PRIVATE -Wl,--export-dynamic)
endfunction()
