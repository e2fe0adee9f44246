# The scan target list on the main window's interface file.
if("targets" IN_LIST VT_SUBDIRS AND EXISTS ${CMAKE_SOURCE_DIR}/targets/CMakeLists.txt
   AND "app" IN_LIST VT_SUBDIRS AND "filetypes" IN_LIST VT_SUBDIRS AND "dialogs" IN_LIST VT_SUBDIRS)
  include(${CMAKE_CURRENT_LIST_DIR}/app/AppTest.cmake)
  vt_app_test(targets_gui_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/targets/FileListTest.cpp
              ${CMAKE_CURRENT_SOURCE_DIR}/app/MainWindowFixture.cpp)
endif()
