# Generates config/InstallPaths.h, the single place that knows where the
# installation lives. Every fixed absolute path is VANTOR_ROOT + its real path.
get_filename_component(_vt_root "${VANTOR_ROOT}" ABSOLUTE)
if(_vt_root STREQUAL "/")
  set(VT_ROOT_PREFIX "")
else()
  string(REGEX REPLACE "/+$" "" VT_ROOT_PREFIX "${_vt_root}")
endif()
set(VT_ROOT_PREFIX "${VT_ROOT_PREFIX}" CACHE INTERNAL "Installation root without a trailing slash")

if(VT_ROOT_PREFIX STREQUAL "")
  set(VT_MAIL_PROGRAM "sylpheed")
  set(VT_SENDPR_PROGRAM "send-pr")
else()
  set(VT_MAIL_PROGRAM "${VT_ROOT_PREFIX}/usr/bin/sylpheed")
  set(VT_SENDPR_PROGRAM "${VT_ROOT_PREFIX}/usr/bin/send-pr")
endif()
set(VT_BUG_REPORT_ADDRESS "bugs@vantor.example" CACHE STRING "Where bug reports and files for analysis are mailed")
set(VT_SUPPORT_PAGE "https://www.vantor.example/support/" CACHE STRING "The support request page")
set(VT_FORUM_PAGE "https://forum.vantor.example/" CACHE STRING "The user forum")
set(VT_HOME_PAGE "https://www.vantor.example/" CACHE STRING "The vendor's home page")

set(VT_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file("${CMAKE_SOURCE_DIR}/config/InstallPaths.h.in"
               "${VT_GENERATED_DIR}/config/InstallPaths.h" @ONLY)

add_library(vt_paths INTERFACE)
target_include_directories(vt_paths INTERFACE "${VT_GENERATED_DIR}")
