# RealPath: the canonical names that identify scanned objects.
if(TARGET vt_realpath)
  vt_unit_test(targets_realpath_test SOURCES targets/RealPathTest.cpp LIBS vt_realpath)
endif()
