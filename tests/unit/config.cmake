# Tests of the configuration store, its settings files, the import of the
# system configuration and the check-mode presets. One binary per concern.
set(_vt_cfg_dir ${CMAKE_CURRENT_SOURCE_DIR}/config)
set(_vt_cfg_support ${_vt_cfg_dir}/TestSupport.cpp ${_vt_cfg_dir}/ExpectedCatalogue.cpp)

function(vt_config_test name)
  vt_unit_test(${name} SOURCES ${ARGN} ${_vt_cfg_support} LIBS vt_config)
  target_compile_definitions(${name} PRIVATE VT_CONFIG_FIXTURES="${_vt_cfg_dir}/fixtures")
  target_include_directories(${name} PRIVATE ${_vt_cfg_dir})
endfunction()

vt_config_test(shared_parser_test ${_vt_cfg_dir}/SharedParserTest.cpp)
vt_config_test(config_store_test ${_vt_cfg_dir}/StoreTest.cpp ${_vt_cfg_dir}/DefaultsTest.cpp)
vt_config_test(config_files_test ${_vt_cfg_dir}/WriterTest.cpp ${_vt_cfg_dir}/ReaderTest.cpp
               ${_vt_cfg_dir}/RoundTripTest.cpp ${_vt_cfg_dir}/AtomicWriteTest.cpp)
vt_config_test(config_bad_input_test ${_vt_cfg_dir}/BadInputTest.cpp)
vt_config_test(config_load_test ${_vt_cfg_dir}/LoadTest.cpp)
vt_config_test(config_import_test ${_vt_cfg_dir}/ImportTest.cpp)
vt_config_test(check_mode_test ${_vt_cfg_dir}/CheckModeTest.cpp)
vt_config_test(program_settings_test ${_vt_cfg_dir}/ProgramSettingsTest.cpp)
