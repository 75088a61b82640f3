# Tests of the rich text edit: cursor, animated images, editor and the edit widget.
function(tessaro_richtext_test name)
  vocamix_add_test(${name} SOURCES ${ARGN} ${CMAKE_CURRENT_LIST_DIR}/views_richtext_support.h
    LIBS tessaro Qt6::Test)
  target_include_directories(${name} PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}
    ${CMAKE_CURRENT_LIST_DIR}/../views
    ${CMAKE_CURRENT_LIST_DIR}/../core
    ${CMAKE_CURRENT_LIST_DIR}/../include/tessaro)
  target_compile_definitions(${name} PRIVATE
    RICHTEXT_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/richtext_fixtures")
endfunction()

tessaro_richtext_test(views_richtext_cursor_test views_richtext_cursor_test.cpp)
tessaro_richtext_test(views_richtext_browser_test views_richtext_browser_test.cpp)
tessaro_richtext_test(views_richtext_edit_test views_richtext_edit_test.cpp)
