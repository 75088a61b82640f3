# A million rows in the framework's virtualised list beside Qt's own list view: filling,
# scrolling through 1000 steps at two row counts, and the row widgets the list keeps alive.
if(TARGET tessaro)
  add_executable(bench_list_views ${CMAKE_CURRENT_LIST_DIR}/list_views.cpp)
  target_link_libraries(bench_list_views PRIVATE tessaro benchmark::benchmark)
endif()
