# Tests of the painted items and the push button.
set(TESSARO_ITEMS_TEST_INCLUDES
  ${CMAKE_CURRENT_LIST_DIR}
  ${CMAKE_CURRENT_LIST_DIR}/..
  ${CMAKE_CURRENT_LIST_DIR}/../items
  ${CMAKE_CURRENT_LIST_DIR}/../core
  ${CMAKE_CURRENT_LIST_DIR}/../include/tessaro)

# The support header declares a QObject: its meta-object is compiled once, in this library,
# rather than in every test that includes the header.
add_library(tessaro_items_support STATIC ${CMAKE_CURRENT_LIST_DIR}/items_support.h)
set_target_properties(tessaro_items_support PROPERTIES AUTOMOC ON LINKER_LANGUAGE CXX)
target_include_directories(tessaro_items_support PUBLIC ${TESSARO_ITEMS_TEST_INCLUDES})
target_link_libraries(tessaro_items_support PUBLIC tessaro Qt6::Test)

function(tessaro_items_test name)
  vocamix_add_test(${name} SOURCES ${ARGN} LIBS tessaro_items_support)
endfunction()

tessaro_items_test(items_button_test items_button_test.cpp)
tessaro_items_test(items_frame_test items_frame_test.cpp)
tessaro_items_test(items_label_test items_label_test.cpp)
tessaro_items_test(items_image_test items_image_test.cpp)
tessaro_items_test(items_text_test items_text_test.cpp)
tessaro_items_test(items_toolbar_test items_toolbar_test.cpp)
tessaro_items_test(items_toggle_test items_toggle_test.cpp)
tessaro_items_test(items_scroll_test items_scroll_test.cpp)
tessaro_items_test(items_slider_test items_slider_test.cpp)
tessaro_items_test(items_progress_test items_progress_test.cpp)
