# The quarantine store without a display: its records, moves on one file
# system and across two, restores, full disks, read-only targets, odd
# names, and a crash at every step of each change.
if(TARGET vt_quarantine)
  set(_vt_q_dir ${CMAKE_CURRENT_SOURCE_DIR}/quarantine)
  add_library(vt_quarantine_fixture STATIC ${_vt_q_dir}/Fixture.cpp)
  target_link_libraries(vt_quarantine_fixture PUBLIC vt_quarantine vt_test_support GTest::gtest
                        PRIVATE vt_warnings)

  vt_unit_test(quarantine_record_test SOURCES ${_vt_q_dir}/RecordTest.cpp LIBS vt_quarantine)
  vt_unit_test(quarantine_store_test
    SOURCES ${_vt_q_dir}/OpenTest.cpp ${_vt_q_dir}/MoveTest.cpp ${_vt_q_dir}/RestoreTest.cpp
            ${_vt_q_dir}/OtherFsTest.cpp ${_vt_q_dir}/RecoveryTest.cpp
            ${_vt_q_dir}/InterferenceTest.cpp
    LIBS vt_quarantine_fixture)

  # Runs one change and kills itself at a chosen step.
  add_executable(quarantine_crash_helper ${_vt_q_dir}/CrashHelper.cpp)
  target_link_libraries(quarantine_crash_helper PRIVATE vt_quarantine vt_warnings)
  vt_unit_test(quarantine_crash_test SOURCES ${_vt_q_dir}/CrashTest.cpp
               LIBS vt_quarantine_fixture)
  target_compile_definitions(quarantine_crash_test PRIVATE
    VT_CRASH_HELPER="$<TARGET_FILE:quarantine_crash_helper>")
  add_dependencies(quarantine_crash_test quarantine_crash_helper)
endif()
