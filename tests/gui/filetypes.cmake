# The program's icons: the XPM files, their stock items, rendering.
if(EXISTS ${CMAKE_SOURCE_DIR}/filetypes/CMakeLists.txt AND "filetypes" IN_LIST VT_SUBDIRS)
  vt_gui_test(filetypes_gui_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/filetypes/StockIconTest.cpp)
endif()
