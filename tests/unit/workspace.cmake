# Tests of the per-user workspace: the directory tree, its links to the
# system's files, and the small path helpers beside them.
set(_vt_ws_dir ${CMAKE_CURRENT_SOURCE_DIR}/workspace)
set(_vt_ws_support ${CMAKE_CURRENT_SOURCE_DIR}/config/TestSupport.cpp)

vt_unit_test(workspace_test
  SOURCES ${_vt_ws_dir}/WorkspaceTest.cpp ${_vt_ws_dir}/PathHelpersTest.cpp
          ${_vt_ws_dir}/WorkspaceMain.cpp ${_vt_ws_support}
  LIBS vt_config)
target_compile_definitions(workspace_test PRIVATE VT_CONFIG_FIXTURES="${_vt_ws_dir}")
target_include_directories(workspace_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/config)
