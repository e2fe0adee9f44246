# Every interface file of the program is a valid libglade 2 description.
find_program(VT_XMLLINT xmllint)
set(_vt_glade_dtd /usr/share/xml/libglade/glade-2.0.dtd)
if(VT_XMLLINT AND EXISTS ${_vt_glade_dtd})
  file(GLOB _vt_interface_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/glade/*.glade)
  add_test(NAME glade_dtd
           COMMAND ${VT_XMLLINT} --noout --nonet --dtdvalid ${_vt_glade_dtd} ${_vt_interface_files})
  set_tests_properties(glade_dtd PROPERTIES LABELS gui)
endif()
