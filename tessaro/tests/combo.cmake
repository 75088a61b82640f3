# Tests of the combo boxes and their drop-down list window.
vocamix_add_test(views_combo_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/views_combo_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views_support.h LIBS tessaro Qt6::Test)
target_include_directories(views_combo_test PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}
  ${CMAKE_CURRENT_LIST_DIR}/..
  ${CMAKE_CURRENT_LIST_DIR}/../views
  ${CMAKE_CURRENT_LIST_DIR}/../core
  ${CMAKE_CURRENT_LIST_DIR}/../include/tessaro)
