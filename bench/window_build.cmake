# A window of about 200 widgets built from a description and the same tree built in code.
if(TARGET tessaro)
  add_executable(bench_window_build ${CMAKE_CURRENT_LIST_DIR}/window_build.cpp)
  target_link_libraries(bench_window_build PRIVATE tessaro benchmark::benchmark)
endif()
