# Tests of the framework base: widgets, windows, the class registry, attribute converters,
# the XML reader facade, the window loader and the load-time set-up.
set(TESSARO_BASE_TEST_INCLUDES
  ${CMAKE_CURRENT_LIST_DIR}
  ${CMAKE_CURRENT_LIST_DIR}/../core
  ${CMAKE_CURRENT_LIST_DIR}/../include/tessaro)

function(tessaro_base_test name)
  vocamix_add_test(${name} SOURCES ${ARGN} LIBS tessaro Qt6::Test)
  target_include_directories(${name} PRIVATE ${TESSARO_BASE_TEST_INCLUDES})
endfunction()

tessaro_base_test(base_registry_test base_registry_test.cpp)
tessaro_base_test(base_xmlnode_test base_xmlnode_test.cpp)
tessaro_base_test(base_converter_test base_converter_test.cpp)
tessaro_base_test(base_widget_test base_widget_test.cpp)
