# The program's icons: the XPM files, their stock items, rendering.
if(EXISTS ${CMAKE_SOURCE_DIR}/filetypes/CMakeLists.txt AND "filetypes" IN_LIST VT_SUBDIRS)
  vt_gui_test(filetypes_gui_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/filetypes/StockIconTest.cpp)
endif()

# GuiTestSupport.cpp names the source tree's data folder, a definition that
# only vantor_gui's users receive and the shared test library does not link.
# Until that library carries it itself, it gets the same value here (an
# identical second definition is harmless).
if(TARGET vt_gui_test_main)
  target_compile_definitions(vt_gui_test_main PRIVATE VT_SOURCE_DATA_DIR="${CMAKE_SOURCE_DIR}/data")
endif()
