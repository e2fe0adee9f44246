# The program's icons: the XPM files, their stock items, rendering.
vt_gui_test(filetypes_gui_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/filetypes/StockIconTest.cpp)
