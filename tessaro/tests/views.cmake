# Tests of the list models and the virtualised list views.
set(TESSARO_VIEWS_TEST_INCLUDES
  ${CMAKE_CURRENT_LIST_DIR}
  ${CMAKE_CURRENT_LIST_DIR}/..
  ${CMAKE_CURRENT_LIST_DIR}/../views
  ${CMAKE_CURRENT_LIST_DIR}/../core
  ${CMAKE_CURRENT_LIST_DIR}/../include/tessaro)

function(tessaro_views_test name)
  vocamix_add_test(${name} SOURCES ${ARGN} LIBS tessaro Qt6::Test)
  target_include_directories(${name} PRIVATE ${TESSARO_VIEWS_TEST_INCLUDES})
endfunction()

tessaro_views_test(views_model_test views_model_test.cpp)
tessaro_views_test(views_list_test views_list_test.cpp)
tessaro_views_test(views_item_test views_item_test.cpp)
tessaro_views_test(views_treemodel_test views_treemodel_test.cpp)
tessaro_views_test(views_tree_test views_tree_test.cpp)
