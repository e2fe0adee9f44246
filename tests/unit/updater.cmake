# What came of an updater run: the result lines, the part of the log a run
# wrote, the verdict, the window's texts and the update's settings.
if(TARGET vt_updater_result)
  vt_unit_test(updater_result_test
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/updater/ResultLinesTest.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/updater/RunLogTest.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/updater/OutcomeTest.cpp
    LIBS vt_updater_result)
endif()
