# The engine's reconnection: channels calling back from its notifications and data
# callbacks, what it tells about lost and missing streams, reports that are not about the
# stream open now, and engines dropped while a loss is under way. Each test kills, holds or restarts a sound server of its own (not the shared
# one), once on each device road. Registered once the engine's test support (engine.cmake) is
# defined, whatever the order of the area files. Their time limit only catches a hang: beside
# other work (load 40 on eight cores) one whole run took past 180 s.
function(reconnect_tests)
  if(NOT TARGET sonvia OR NOT TARGET sonvia_enginetest_support)
    return()
  endif()
  foreach(name engine_reentry_audiotest engine_teardown_audiotest engine_notice_audiotest
      engine_report_audiotest)
    # The re-entry test slows PortAudio's stream starts in one case: its wrapper stands ahead of
    # PortAudio.
    set(libs ${ENGINE_TEST_LIBS})
    if(name STREQUAL engine_reentry_audiotest)
      set(libs vocamix_portaudio_slow_start ${ENGINE_TEST_LIBS})
    endif()
    vocamix_add_test(${name} SOURCES ${name}.cpp LIBS ${libs} TIMEOUT 300)
    add_dependencies(${name} looptap grablet vocamix_tone_player)
    set_property(TEST ${name} APPEND PROPERTY LABELS audio)
    get_test_property(${name} ENVIRONMENT env)
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT SONVIA_DEVICE_ROAD=server)
    add_test(NAME ${name}_portaudio COMMAND ${name})
    set_tests_properties(${name}_portaudio PROPERTIES
      ENVIRONMENT "${env};SONVIA_DEVICE_ROAD=portaudio" LABELS audio TIMEOUT 300)
  endforeach()
endfunction()
cmake_language(DEFER CALL reconnect_tests)
