# Tests of the popup menu and its style.
function(tessaro_menus_test name)
  vocamix_add_test(${name} SOURCES ${ARGN} LIBS tessaro Qt6::Test)
  target_include_directories(${name} PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}
    ${CMAKE_CURRENT_LIST_DIR}/../windows
    ${CMAKE_CURRENT_LIST_DIR}/../core
    ${CMAKE_CURRENT_LIST_DIR}/../include/tessaro)
endfunction()

tessaro_menus_test(windows_menu_test windows_menu_test.cpp)
