# The size walker and the progress counters.
if(TARGET vt_progress)
  vt_unit_test(scan_progress_test SOURCES scan/ProgressTest.cpp LIBS vt_progress)
endif()
