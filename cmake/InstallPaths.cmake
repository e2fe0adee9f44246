# Generates app/InstallPaths.h, the single place that knows where the
# installation lives. Every fixed absolute path is VANTOR_ROOT + its real path.
get_filename_component(_vt_root "${VANTOR_ROOT}" ABSOLUTE)
if(_vt_root STREQUAL "/")
  set(VT_ROOT_PREFIX "")
else()
  string(REGEX REPLACE "/+$" "" VT_ROOT_PREFIX "${_vt_root}")
endif()
set(VT_ROOT_PREFIX "${VT_ROOT_PREFIX}" CACHE INTERNAL "Installation root without a trailing slash")

set(VT_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file("${CMAKE_SOURCE_DIR}/app/InstallPaths.h.in"
               "${VT_GENERATED_DIR}/app/InstallPaths.h" @ONLY)

add_library(vt_paths INTERFACE)
target_include_directories(vt_paths INTERFACE "${VT_GENERATED_DIR}")
