# The Table toolkit and the cell-data functions on real tree views.
vt_gui_test(widgets_gui_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/widgets/ViewFixture.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/widgets/TableTest.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/widgets/PackingTest.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/widgets/CellDataTest.cpp)
