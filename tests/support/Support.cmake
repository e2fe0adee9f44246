# Included by every test folder.

# Test code is compiled without optimisation in every build type: what the
# tests check is the program's code, which keeps its build type's flags,
# and unoptimised test files compile in about half the time.
add_compile_options($<$<NOT:$<CONFIG:Debug>>:-O0>)

# Whichever folder comes first in the build adds the shared file helpers,
# the others find them.
if(NOT TARGET vt_test_support)
  add_subdirectory(${CMAKE_SOURCE_DIR}/tests/support ${CMAKE_BINARY_DIR}/tests/support)
endif()

# vt_test_shares_headers(target): the target's files start from the test
# framework's headers as vt_test_support read them.
function(vt_test_shares_headers target)
  target_compile_options(${target} PRIVATE -pthread)
  target_precompile_headers(${target} REUSE_FROM vt_test_support)
endfunction()
