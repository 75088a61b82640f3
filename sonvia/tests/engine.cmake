# The audio engine: interface, device streams, construction, capture and playback paths.
if(NOT TARGET sonvia)
  return()
endif()

add_library(sonvia_enginetest_support STATIC engine_test_support.cpp)
target_include_directories(sonvia_enginetest_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}
  ${CMAKE_SOURCE_DIR}/sonvia/src ${CMAKE_SOURCE_DIR}/looptap/include ${CMAKE_SOURCE_DIR}/grablet/include)
target_link_libraries(sonvia_enginetest_support PUBLIC sonvia vocamix_testsupport
  PkgConfig::PORTAUDIO GTest::gtest)

set(ENGINE_TEST_LIBS sonvia sonvia_enginetest_support PkgConfig::PORTAUDIO)

vocamix_add_test(engine_channel_test SOURCES engine_channel_test.cpp LIBS ${ENGINE_TEST_LIBS})
vocamix_add_test(engine_noserver_test SOURCES engine_noserver_test.cpp LIBS ${ENGINE_TEST_LIBS})
vocamix_add_test(engine_device_audiotest SOURCES engine_device_audiotest.cpp
  LIBS ${ENGINE_TEST_LIBS} AUDIO)
vocamix_add_test(stream_policy_test SOURCES stream_policy_test.cpp LIBS ${ENGINE_TEST_LIBS})
vocamix_add_test(engine_capture_test SOURCES engine_capture_test.cpp LIBS ${ENGINE_TEST_LIBS})
vocamix_add_test(engine_playback_test SOURCES engine_playback_test.cpp LIBS ${ENGINE_TEST_LIBS})

add_library(sonvia_testplugin MODULE engine_test_plugin.cpp)
set_target_properties(sonvia_testplugin PROPERTIES PREFIX "lib" OUTPUT_NAME sonvia_testplugin)
vocamix_add_test(engine_construction_test SOURCES engine_construction_test.cpp LIBS ${ENGINE_TEST_LIBS})
add_dependencies(engine_construction_test sonvia_testplugin)
vocamix_add_test(engine_stream_audiotest SOURCES engine_stream_audiotest.cpp
  LIBS ${ENGINE_TEST_LIBS} AUDIO)
vocamix_add_test(engine_concurrency_test SOURCES engine_concurrency_test.cpp LIBS ${ENGINE_TEST_LIBS})
vocamix_add_test(engine_portaudio_thread_test SOURCES engine_portaudio_thread_test.cpp
  LIBS ${ENGINE_TEST_LIBS})
vocamix_add_test(engine_realtime_priority_test SOURCES engine_realtime_priority_test.cpp
  LIBS ${ENGINE_TEST_LIBS})

# Kills and restarts a sound server of its own (not the shared one), a dozen times. A machine at
# load 30-40 stretched a whole run to 390 s: the time limit only catches a hang.
vocamix_add_test(engine_server_loss_audiotest SOURCES engine_server_loss_audiotest.cpp
  LIBS ${ENGINE_TEST_LIBS} TIMEOUT 600)
add_dependencies(engine_server_loss_audiotest vocamix_tone_player)
# Its jack_client_open stands before libjack's for the libraries it loads.
set_target_properties(engine_server_loss_audiotest PROPERTIES ENABLE_EXPORTS ON)
set_property(TEST engine_server_loss_audiotest APPEND PROPERTY LABELS audio)

# Starts a sound server of its own in a folder made only then.
vocamix_add_test(server_watch_late_folder_audiotest SOURCES server_watch_late_folder_audiotest.cpp
  LIBS ${ENGINE_TEST_LIBS})
set_property(TEST server_watch_late_folder_audiotest APPEND PROPERTY LABELS audio)

# Holds a sound server of its own (SIGSTOP) while the engine is made and used. Two of its cases
# count over fixed spans of 20 s each: a busy machine stretched a whole run past 120 s.
# PortAudio's stream starts are slowed in one case: its wrapper stands ahead of PortAudio.
vocamix_add_test(engine_held_server_audiotest SOURCES engine_held_server_audiotest.cpp
  LIBS vocamix_portaudio_slow_start ${ENGINE_TEST_LIBS} TIMEOUT 300)
set_property(TEST engine_held_server_audiotest APPEND PROPERTY LABELS audio)
add_dependencies(engine_held_server_audiotest grablet vocamix_tone_player)
# A held server counts as present: PortAudio's road is taken only where it is forced.
get_test_property(engine_held_server_audiotest ENVIRONMENT held_server_env)
set_property(TEST engine_held_server_audiotest APPEND PROPERTY ENVIRONMENT
  SONVIA_DEVICE_ROAD=portaudio)

# The engine's decision table walked on a sound server of its own, which it kills and holds,
# on both device roads. Each row starts its server again: on a busy machine under the thread
# checker a row takes up to 40 s.
vocamix_add_test(engine_table_audiotest SOURCES engine_table_audiotest.cpp
  LIBS vocamix_looptap_connect_gate ${ENGINE_TEST_LIBS} TIMEOUT 600)
set_target_properties(engine_table_audiotest PROPERTIES ENABLE_EXPORTS ON)
target_include_directories(engine_table_audiotest PRIVATE ${CMAKE_SOURCE_DIR}/looptap/src)
if(VOCAMIX_ASAN)
  # The row that reaches into the loaded looptap object: its type information stays inside
  # the plug-in.
  target_compile_options(engine_table_audiotest PRIVATE -fno-sanitize=vptr)
endif()
add_dependencies(engine_table_audiotest looptap grablet vocamix_tone_player)
set_property(TEST engine_table_audiotest APPEND PROPERTY LABELS audio)
get_test_property(engine_table_audiotest ENVIRONMENT table_env)
set_property(TEST engine_table_audiotest APPEND PROPERTY ENVIRONMENT SONVIA_DEVICE_ROAD=server)
add_test(NAME engine_table_audiotest_portaudio COMMAND engine_table_audiotest)
set_tests_properties(engine_table_audiotest_portaudio PROPERTIES
  ENVIRONMENT "${table_env};SONVIA_DEVICE_ROAD=portaudio" LABELS audio TIMEOUT 600)

# The device audio tests once more on the PortAudio road.
foreach(test engine_device_audiotest engine_stream_audiotest)
  add_test(NAME ${test}_portaudio COMMAND ${test})
  get_test_property(${test} ENVIRONMENT env)
  get_test_property(${test} LABELS labels)
  set_tests_properties(${test}_portaudio PROPERTIES
    ENVIRONMENT "${env};SONVIA_DEVICE_ROAD=portaudio" LABELS "${labels}" TIMEOUT 120
    FIXTURES_REQUIRED pulse RESOURCE_LOCK pulse_server)
endforeach()

# The server dying under PortAudio's road: every call still returns within its bound. Its
# ALSA host spins while a source is held, so the test of that waiting is left out.
add_test(NAME engine_server_loss_audiotest_portaudio COMMAND engine_server_loss_audiotest
  --gtest_filter=-ServerLoss.CaptureOnAHeldSourceCostsNoCpuUntilDataFlows)
get_test_property(engine_server_loss_audiotest ENVIRONMENT env)
set_tests_properties(engine_server_loss_audiotest_portaudio PROPERTIES
  ENVIRONMENT "${env};SONVIA_DEVICE_ROAD=portaudio" LABELS audio TIMEOUT 600)
# The held server once more on the server's road (the test above forces PortAudio's).
add_test(NAME engine_held_server_audiotest_server COMMAND engine_held_server_audiotest)
set_tests_properties(engine_held_server_audiotest_server PROPERTIES
  ENVIRONMENT "${held_server_env};SONVIA_DEVICE_ROAD=server" LABELS audio TIMEOUT 300)
# Other recordings of the output device stay steady while the accompaniment sources start
# and stop.
vocamix_add_test(engine_steady_tone_audiotest SOURCES engine_steady_tone_audiotest.cpp
  LIBS ${ENGINE_TEST_LIBS} AUDIO)
add_dependencies(engine_steady_tone_audiotest looptap grablet)

# No sound server, no forced road, and PortAudio's start held: the engine comes up at once and
# records once the start ends. ALSA reaches the test server's microphone on its own (see the
# test), so it needs the server.
vocamix_add_test(engine_slow_start_audiotest SOURCES engine_slow_start_audiotest.cpp
  LIBS vocamix_portaudio_slow_start ${ENGINE_TEST_LIBS} AUDIO)
# The same road with a start that is only slow: the window's calls return before it ends.
vocamix_add_test(engine_window_calls_audiotest SOURCES engine_window_calls_audiotest.cpp
  LIBS vocamix_portaudio_slow_start ${ENGINE_TEST_LIBS} AUDIO)
# The choice on the card mixers runs in a process of its own: it needs an engine whose
# PortAudio start is the process's first.
get_test_property(engine_window_calls_audiotest ENVIRONMENT window_calls_env)
set_property(TEST engine_window_calls_audiotest APPEND PROPERTY ENVIRONMENT
  "GTEST_FILTER=-WindowCalls.CallsReturnWhilePortAudioStarts*:WindowCalls.RecordWhoseStream*")
# So does the slow stream start: its engine's streams are the process's first.
add_test(NAME engine_window_calls_audiotest_slow_stream COMMAND engine_window_calls_audiotest)
set_tests_properties(engine_window_calls_audiotest_slow_stream PROPERTIES
  ENVIRONMENT "${window_calls_env};GTEST_FILTER=WindowCalls.RecordWhoseStream*"
  LABELS audio TIMEOUT 120 FIXTURES_REQUIRED pulse RESOURCE_LOCK pulse_server)
add_test(NAME engine_window_calls_audiotest_mixer COMMAND engine_window_calls_audiotest)
set_tests_properties(engine_window_calls_audiotest_mixer PROPERTIES
  ENVIRONMENT "${window_calls_env};GTEST_FILTER=WindowCalls.CallsReturnWhilePortAudioStarts*"
  LABELS audio TIMEOUT 120 FIXTURES_REQUIRED pulse RESOURCE_LOCK pulse_server)


# A sound server of its own, held before the engine is made; on both roads.
vocamix_add_test(engine_held_start_audiotest SOURCES engine_held_start_audiotest.cpp
  LIBS ${ENGINE_TEST_LIBS})
set_property(TEST engine_held_start_audiotest APPEND PROPERTY LABELS audio)
add_test(NAME engine_held_start_audiotest_portaudio COMMAND engine_held_start_audiotest)
get_test_property(engine_held_start_audiotest ENVIRONMENT held_start_env)
set_tests_properties(engine_held_start_audiotest_portaudio PROPERTIES
  ENVIRONMENT "${held_start_env};SONVIA_DEVICE_ROAD=portaudio" LABELS audio TIMEOUT 120)

# The engine's streams share no memory with the sound server: a server of the test's own,
# whose log it reads.
vocamix_add_test(engine_shared_memory_audiotest SOURCES engine_shared_memory_audiotest.cpp
  LIBS ${ENGINE_TEST_LIBS} TIMEOUT 300)
add_dependencies(engine_shared_memory_audiotest vocamix_tone_player)
set_property(TEST engine_shared_memory_audiotest APPEND PROPERTY LABELS audio)
set_property(TEST engine_shared_memory_audiotest APPEND PROPERTY ENVIRONMENT SONVIA_DEVICE_ROAD=server)
