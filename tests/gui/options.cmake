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
    LIBS vt_standin_common)
  target_compile_definitions(options_dialog_test PRIVATE
    VT_STANDIN_BROWSER="$<TARGET_FILE:vt_standin_browser>"
    VT_STANDIN_MAIL="$<TARGET_FILE:vt_standin_mail>"
    VT_STANDIN_SENDPR="$<TARGET_FILE:vt_standin_sendpr>")
  add_dependencies(options_dialog_test vt_standin_browser vt_standin_mail vt_standin_sendpr)

  vt_gui_test(advanced_dialog_test
    SOURCES ${_options_fixture} ${CMAKE_CURRENT_SOURCE_DIR}/options/AdvancedDialogTest.cpp)
endif()

# The interface files of the options dialogs and of the send-file notices
# are valid libglade 2 descriptions.
find_program(VT_XMLLINT xmllint)
if(VT_XMLLINT AND EXISTS /usr/share/xml/libglade/glade-2.0.dtd)
  add_test(NAME options_glade_dtd
           COMMAND ${VT_XMLLINT} --noout --nonet --dtdvalid /usr/share/xml/libglade/glade-2.0.dtd
                   ${CMAKE_SOURCE_DIR}/data/glade/OptionsDialog.glade
                   ${CMAKE_SOURCE_DIR}/data/glade/Advanced.glade
                   ${CMAKE_SOURCE_DIR}/data/glade/SendFile.glade
                   ${CMAKE_SOURCE_DIR}/data/glade/Dir.glade)
  set_tests_properties(options_glade_dtd PROPERTIES LABELS gui)
endif()
