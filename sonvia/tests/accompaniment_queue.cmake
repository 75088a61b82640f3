# The accompaniment queue on its own: jitter, clock drift, start-up, running dry, restarts.
if(NOT TARGET sonvia)
  return()
endif()
vocamix_add_test(accompaniment_queue_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/accompaniment_queue_test.cpp LIBS sonvia)
target_include_directories(accompaniment_queue_test PRIVATE ${PROJECT_SOURCE_DIR}/sonvia/src)
