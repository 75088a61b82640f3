# What latency, pitch and sync the accompaniment queue holds against simulated server
# deliveries (the scenarios of its table test). It uses the queue, exported only in test builds.
if(NOT TARGET sonvia OR NOT VOCAMIX_BUILD_TESTS)
  return()
endif()
add_executable(bench_accompaniment_queue ${CMAKE_CURRENT_LIST_DIR}/accompaniment_queue.cpp)
target_include_directories(bench_accompaniment_queue PRIVATE ${CMAKE_SOURCE_DIR}/sonvia/src
  ${CMAKE_SOURCE_DIR}/sonvia/tests)
target_link_libraries(bench_accompaniment_queue PRIVATE sonvia)
