# File-type classification. It needs GTK's types (the icons are stock
# items) but no display, so it is a unit test compiled from the sources.
if(TARGET PkgConfig::GUI)
  vt_unit_test(filetypes_test
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/filetypes/FileTypeTest.cpp
            ${CMAKE_SOURCE_DIR}/filetypes/FileType.cpp
            ${CMAKE_SOURCE_DIR}/filetypes/StockIcon.cpp
    LIBS PkgConfig::GUI vt_config)
  target_compile_definitions(filetypes_test PRIVATE VT_SOURCE_DATA_DIR="${CMAKE_SOURCE_DIR}/data")
endif()
