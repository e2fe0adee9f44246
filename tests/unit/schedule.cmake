# The schedule's core: when it runs, the systemd units and the crontab line
# that run the scan command, and the helpers that install them.
if(TARGET vt_schedule)
  set(_vt_sched_dir ${CMAKE_CURRENT_SOURCE_DIR}/schedule)
  vt_unit_test(schedule_test
    SOURCES ${_vt_sched_dir}/ScheduleSupport.cpp ${_vt_sched_dir}/ChildProcessTest.cpp
            ${_vt_sched_dir}/ScheduleTimeTest.cpp ${_vt_sched_dir}/ScheduleUnitsTest.cpp
            ${_vt_sched_dir}/InstallFixture.cpp ${_vt_sched_dir}/ScheduleCronTest.cpp
            ${_vt_sched_dir}/ScheduleApplyTest.cpp
    LIBS vt_schedule)
  target_include_directories(schedule_test PRIVATE ${_vt_sched_dir})
endif()
