# Included by every test folder that links vt_test_support: whichever
# comes first in the build adds the target, the others find it.
if(NOT TARGET vt_test_support)
  add_subdirectory(${CMAKE_SOURCE_DIR}/tests/support ${CMAKE_BINARY_DIR}/tests/support)
endif()
