# The size walker, the accounting thread and the progress counters.
if(TARGET vt_progress)
  vt_unit_test(scan_progress_test SOURCES scan/ProgressTest.cpp scan/SizeAccountingTest.cpp
               LIBS vt_progress)
endif()
