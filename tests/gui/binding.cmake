# Every handler an interface file names is exported by the program.
if(TARGET VantorGUI_Unix)
  vt_gui_test(handler_binding_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/binding/HandlerBindingTest.cpp)
endif()
