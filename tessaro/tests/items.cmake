# Tests of the painted items and the push button.
set(TESSARO_ITEMS_TEST_INCLUDES
  ${CMAKE_CURRENT_LIST_DIR}
  ${CMAKE_CURRENT_LIST_DIR}/..
  ${CMAKE_CURRENT_LIST_DIR}/../items
  ${CMAKE_CURRENT_LIST_DIR}/../core
  ${CMAKE_CURRENT_LIST_DIR}/../include/tessaro)

function(tessaro_items_test name)
  # The support header declares a QObject, so each test gets its meta-object.
  vocamix_add_test(${name} SOURCES ${ARGN} ${CMAKE_CURRENT_LIST_DIR}/items_support.h
    LIBS tessaro Qt6::Test)
  target_include_directories(${name} PRIVATE ${TESSARO_ITEMS_TEST_INCLUDES})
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
