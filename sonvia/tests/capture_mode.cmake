# Capture mode selection: the settings and their failures without a server, and the real
# accompaniment sources (the plug-ins) on the private sound server. Registered once the
# engine's test support (engine.cmake) is defined, whatever the order of the area files.
function(capture_mode_tests)
  if(NOT TARGET sonvia OR NOT TARGET sonvia_enginetest_support)
    return()
  endif()
  vocamix_add_test(capture_mode_test SOURCES capture_mode_test.cpp LIBS ${ENGINE_TEST_LIBS})
  add_dependencies(capture_mode_test looptap grablet)

  foreach(name capture_mode_audiotest capture_mode_noplugin_audiotest
      capture_mode_fresh_server_audiotest)
    vocamix_add_test(${name} SOURCES ${name}.cpp capture_mode_support.cpp
      LIBS ${ENGINE_TEST_LIBS} AUDIO)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/looptap/src)
    add_dependencies(${name} looptap grablet)
    if(VOCAMIX_ASAN)
      # The test reaches into the loaded looptap object, whose type information stays inside
      # the plug-in; the dynamic-type check would need it at link time.
      target_compile_options(${name} PRIVATE -fno-sanitize=vptr)
    endif()
  endforeach()

  # Kills and restarts a sound server of its own (not the shared one), on both device roads.
  # Its server's starts and stops take most of its time on PipeWire, beside other tests, and a
  # machine at load 40 stretched a whole run past 180 s: the time limit only catches a hang.
  vocamix_add_test(capture_mode_restart_audiotest
    SOURCES capture_mode_restart_audiotest.cpp capture_mode_support.cpp LIBS ${ENGINE_TEST_LIBS}
    TIMEOUT 300)
  add_dependencies(capture_mode_restart_audiotest looptap grablet vocamix_tone_player)
  set_property(TEST capture_mode_restart_audiotest APPEND PROPERTY LABELS audio)
  add_test(NAME capture_mode_restart_audiotest_portaudio COMMAND capture_mode_restart_audiotest)
  get_test_property(capture_mode_restart_audiotest ENVIRONMENT env)
  set_tests_properties(capture_mode_restart_audiotest_portaudio PROPERTIES
    ENVIRONMENT "${env};SONVIA_DEVICE_ROAD=portaudio" LABELS audio TIMEOUT 300)
endfunction()
cmake_language(DEFER CALL capture_mode_tests)
