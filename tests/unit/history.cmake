# The history's core: the record format, the store of run files and the
# export of a run.
if(TARGET vt_history)
  set(_vt_hist_dir ${CMAKE_CURRENT_SOURCE_DIR}/history)
  vt_unit_test(history_test
    SOURCES ${_vt_hist_dir}/HistorySupport.cpp ${_vt_hist_dir}/RecordFormatTest.cpp
            ${_vt_hist_dir}/StoreTest.cpp ${_vt_hist_dir}/ExportTest.cpp
    LIBS vt_history)
  target_include_directories(history_test PRIVATE ${_vt_hist_dir})
endif()
