# The file choosers and the text dialog on their real interface files.
# Like dialogs/ itself, they need the shell's interface loader.
if("dialogs" IN_LIST VT_SUBDIRS AND "filetypes" IN_LIST VT_SUBDIRS AND "app" IN_LIST VT_SUBDIRS
   AND EXISTS ${CMAKE_SOURCE_DIR}/app/CMakeLists.txt)
  vt_gui_test(dialogs_gui_test
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dialogs/DialogTestSupport.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/dialogs/DialogsTest.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/dialogs/EntryDialogTest.cpp)
  # A file system whose encoding is not UTF-8; one process of its own.
  vt_gui_test(dialogs_charset_gui_test
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dialogs/DialogTestSupport.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/dialogs/CharsetTest.cpp)
endif()

# The three interface files are valid libglade 2 descriptions.
find_program(VT_XMLLINT xmllint)
set(_vt_glade_dtd /usr/share/xml/libglade/glade-2.0.dtd)
if(VT_XMLLINT AND EXISTS ${_vt_glade_dtd})
  add_test(NAME dialogs_glade_dtd
           COMMAND ${VT_XMLLINT} --noout --nonet --dtdvalid ${_vt_glade_dtd}
                   ${CMAKE_SOURCE_DIR}/data/glade/FileChooserDialog.glade
                   ${CMAKE_SOURCE_DIR}/data/glade/SaveFileChooserDialog.glade
                   ${CMAKE_SOURCE_DIR}/data/glade/TextDialog.glade)
  set_tests_properties(dialogs_glade_dtd PROPERTIES LABELS gui)
endif()
