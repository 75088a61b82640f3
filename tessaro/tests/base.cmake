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
tessaro_base_test(base_window_test base_window_test.cpp)
tessaro_base_test(base_loader_test base_loader_test.cpp)
target_compile_definitions(base_loader_test PRIVATE
  BASE_FIXTURE_DIR="${CMAKE_CURRENT_LIST_DIR}/base_fixtures")
tessaro_base_test(base_init_test base_init_test.cpp)
tessaro_base_test(base_deferred_test base_deferred_test.cpp)
tessaro_base_test(base_skin_test base_skin_test.cpp)
tessaro_base_test(base_helper_test base_helper_test.cpp)

# libFuzzer target for the window loader, built with clang under VOCAMIX_FUZZERS.
if(VOCAMIX_FUZZERS)
  include(${PROJECT_SOURCE_DIR}/tessaro/core/fuzz/fuzz.cmake)
endif()
