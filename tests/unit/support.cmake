# Tests of the file helpers all tests share: above all that a temporary
# folder goes away whatever a test left in it, and takes nothing outside
# it along.
vt_unit_test(test_support_files_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/support/FilesTest.cpp)
