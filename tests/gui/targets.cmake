# The scan target list on the main window's interface file.
if("targets" IN_LIST VT_SUBDIRS AND EXISTS ${CMAKE_SOURCE_DIR}/targets/CMakeLists.txt
   AND "app" IN_LIST VT_SUBDIRS AND "filetypes" IN_LIST VT_SUBDIRS AND "dialogs" IN_LIST VT_SUBDIRS)
  vt_gui_test(targets_gui_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/targets/FileListTest.cpp
              ${CMAKE_CURRENT_SOURCE_DIR}/app/MainWindowFixture.cpp)
  if(TARGET VantorGUI_Unix)
    target_compile_definitions(targets_gui_test PRIVATE VT_PROGRAM_BUILT)
  endif()
endif()
