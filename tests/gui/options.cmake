# The options dialog and the advanced options dialog, on their real
# interface files; the support page runs the stand-ins of the browser, the
# mail program and send-pr.
if(TARGET vt_standin_sendpr)
  set(_options_fixture ${CMAKE_CURRENT_SOURCE_DIR}/options/OptionsFixture.cpp)
  vt_gui_test(options_dialog_test
    SOURCES ${_options_fixture}
            ${CMAKE_CURRENT_SOURCE_DIR}/options/OptionsDialogTest.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/options/CheckModeActionsTest.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/options/SupportPageTest.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/options/SaveFailureTest.cpp
    LIBS vt_standin_common)
  target_compile_definitions(options_dialog_test PRIVATE
    VT_STANDIN_BROWSER="$<TARGET_FILE:vt_standin_browser>"
    VT_STANDIN_MAIL="$<TARGET_FILE:vt_standin_mail>"
    VT_STANDIN_SENDPR="$<TARGET_FILE:vt_standin_sendpr>")
  add_dependencies(options_dialog_test vt_standin_browser vt_standin_mail vt_standin_sendpr)

  vt_gui_test(advanced_dialog_test
    SOURCES ${_options_fixture} ${CMAKE_CURRENT_SOURCE_DIR}/options/AdvancedDialogTest.cpp)
endif()
