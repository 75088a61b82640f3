# The accompaniment queue on its own (jitter, clock drift, start-up, running dry, restarts),
# and the engine's accompaniment recorded for a while beside another recording of the device.
function(accompaniment_queue_tests)
  if(NOT TARGET sonvia OR NOT TARGET sonvia_enginetest_support)
    return()
  endif()
  # Simulated hours of deliveries: about a minute under ASan on a quiet machine, and several
  # times that on a busy one; the timeout is only a watchdog.
  vocamix_add_test(accompaniment_queue_test
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/accompaniment_queue_test.cpp LIBS sonvia TIMEOUT 600)
  target_include_directories(accompaniment_queue_test PRIVATE ${PROJECT_SOURCE_DIR}/sonvia/src)

  # 60 s of recording by default (VOCAMIX_STEADY_ACCOMPANIMENT_SECONDS), then 11 s after each
  # of three starts of the program's own server; the timeout is only a watchdog.
  vocamix_add_test(engine_accompaniment_steady_audiotest
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/engine_accompaniment_steady_audiotest.cpp
    LIBS ${ENGINE_TEST_LIBS} AUDIO TIMEOUT 600)
  add_dependencies(engine_accompaniment_steady_audiotest looptap vocamix_tone_player)
  # It judges the server's holds against the queue's latency.
  target_include_directories(engine_accompaniment_steady_audiotest PRIVATE ${PROJECT_SOURCE_DIR}/sonvia/src)
  # It judges breaks against a second recording that buffers far more than the engine's queue
  # does, so it wants the processors to itself: on two cores, beside other sanitized tests (the
  # queue's own drift table among them), it once heard two breaks that the second recording
  # did not have.
  set_tests_properties(engine_accompaniment_steady_audiotest PROPERTIES RUN_SERIAL TRUE)

  # A karaoke take whose microphone stalls a few times, with two cores busy, on a server of its
  # own, which it holds: run by hand (VOCAMIX_KARAOKE_STALLS_SECONDS=180), skipped otherwise.
  vocamix_add_test(engine_karaoke_stalls_audiotest
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/engine_karaoke_stalls_audiotest.cpp
    LIBS ${ENGINE_TEST_LIBS} pulse-simple AUDIO TIMEOUT 600)
  add_dependencies(engine_karaoke_stalls_audiotest looptap)
  set_tests_properties(engine_karaoke_stalls_audiotest PROPERTIES RUN_SERIAL TRUE)
endfunction()
cmake_language(DEFER CALL accompaniment_queue_tests)
