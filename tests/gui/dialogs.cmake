# The file choosers and the text dialog on their real interface files.
vt_gui_test(dialogs_gui_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dialogs/DialogTestSupport.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/dialogs/DialogsTest.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/dialogs/EntryDialogTest.cpp)
# A file system whose encoding is not UTF-8; one process of its own.
vt_gui_test(dialogs_charset_gui_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dialogs/DialogTestSupport.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/dialogs/CharsetTest.cpp)
