# Tests of the container widgets: split widgets, stacked pages and tab bar, table and layers.
# Read before items.cmake, so the include folders are named here as well.
function(tessaro_containers_test name)
  vocamix_add_test(${name} SOURCES ${ARGN} LIBS tessaro Qt6::Test)
  target_include_directories(${name} PRIVATE
    ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/..
    ${CMAKE_CURRENT_LIST_DIR}/../items ${CMAKE_CURRENT_LIST_DIR}/../core
    ${CMAKE_CURRENT_LIST_DIR}/../include/tessaro)
endfunction()

tessaro_containers_test(items_containers_split_test items_containers_split_test.cpp)
tessaro_containers_test(items_containers_pages_test items_containers_pages_test.cpp)
tessaro_containers_test(items_containers_table_test items_containers_table_test.cpp)
