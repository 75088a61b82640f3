# The program: its controller without a sound server, on the private sound server, and the
# built program started as a process under Xvfb.
if(NOT TARGET vocamix_app)
  return()
endif()

vocamix_add_test(program_logic_test SOURCES program_logic_test.cpp
  LIBS vocamix_app Qt6::Test)
add_dependencies(program_logic_test vocamix_resources)

vocamix_add_test(program_menu_test SOURCES program_menu_test.cpp
  LIBS vocamix_app Qt6::Test Qt6::Core5Compat)
add_dependencies(program_menu_test vocamix_resources)

vocamix_add_test(program_audiotest SOURCES program_audiotest.cpp
  LIBS vocamix_app Qt6::Test AUDIO)
add_dependencies(program_audiotest vocamix_resources grablet looptap)
# Decodes the recorded packets with the engine's own decoder.
target_include_directories(program_audiotest PRIVATE ${CMAKE_SOURCE_DIR}/sonvia/src)

vocamix_add_test(program_process_test SOURCES program_process_test.cpp
  LIBS Qt6::Gui AUDIO XVFB)
target_compile_definitions(program_process_test PRIVATE
  VOCAMIX_PROGRAM_PATH="$<TARGET_FILE:vocamix>")
add_dependencies(program_process_test vocamix)

# Kills and restarts a sound server of its own (not the shared one).
vocamix_add_test(program_server_loss_audiotest SOURCES program_server_loss_audiotest.cpp
  LIBS vocamix_app Qt6::Test TIMEOUT 300)
target_compile_definitions(program_server_loss_audiotest PRIVATE
  VOCAMIX_PROGRAM_PATH="$<TARGET_FILE:vocamix>")
add_dependencies(program_server_loss_audiotest vocamix_resources vocamix vocamix_tone_player
  grablet looptap)
target_include_directories(program_server_loss_audiotest PRIVATE ${CMAKE_SOURCE_DIR}/sonvia/src)
set_property(TEST program_server_loss_audiotest APPEND PROPERTY LABELS audio)

# The program started while no sound server answers; starts a server of its own later.
vocamix_add_test(program_late_server_audiotest SOURCES program_late_server_audiotest.cpp
  LIBS vocamix_app Qt6::Test)
add_dependencies(program_late_server_audiotest vocamix_resources vocamix_tone_player grablet looptap)
target_include_directories(program_late_server_audiotest PRIVATE ${CMAKE_SOURCE_DIR}/sonvia/src)
set_property(TEST program_late_server_audiotest APPEND PROPERTY LABELS audio)
# Alone in its process: the server it starts is the first the engine sees.
add_test(NAME program_late_server_audiotest_first COMMAND program_late_server_audiotest
  --gtest_filter=*.RecordPressedAsTheServerAppearsRecordsAWholeTake)
get_test_property(program_late_server_audiotest ENVIRONMENT env)
set_tests_properties(program_late_server_audiotest_first PROPERTIES ENVIRONMENT "${env}"
  LABELS audio RESOURCE_LOCK program_late_server)
set_property(TEST program_late_server_audiotest APPEND PROPERTY RESOURCE_LOCK program_late_server)

# Holds (SIGSTOP) a sound server of its own right after restarting it, on each device road.
vocamix_add_test(program_held_server_audiotest SOURCES program_held_server_audiotest.cpp
  LIBS vocamix_app Qt6::Test TIMEOUT 300)
add_dependencies(program_held_server_audiotest vocamix_resources vocamix_tone_player grablet
  looptap)
target_include_directories(program_held_server_audiotest PRIVATE ${CMAKE_SOURCE_DIR}/sonvia/src)
set_property(TEST program_held_server_audiotest APPEND PROPERTY LABELS audio)
# On PortAudio's road, starting a stream (Record) waits as long as an opening does for a server
# that does not answer, longer than the window may stand still: the clicks are left out there.
add_test(NAME program_held_server_audiotest_portaudio COMMAND program_held_server_audiotest
  --gtest_filter=-*/ProgramHeldServer.*/ClickedWhileHeldOnceTheStreamsAreBack)
get_test_property(program_held_server_audiotest ENVIRONMENT env)
set_tests_properties(program_held_server_audiotest_portaudio PROPERTIES
  ENVIRONMENT "${env};SONVIA_DEVICE_ROAD=portaudio" LABELS audio TIMEOUT 300)

# Records on PortAudio's road (ALSA through the server's plug-in) across a restart of a sound
# server of its own.
vocamix_add_test(program_alsa_restart_audiotest SOURCES program_alsa_restart_audiotest.cpp
  LIBS vocamix_app Qt6::Test)
add_dependencies(program_alsa_restart_audiotest vocamix_resources grablet looptap)
target_include_directories(program_alsa_restart_audiotest PRIVATE ${CMAKE_SOURCE_DIR}/sonvia/src)
get_test_property(program_alsa_restart_audiotest ENVIRONMENT env)
set_tests_properties(program_alsa_restart_audiotest PROPERTIES
  ENVIRONMENT "${env};SONVIA_DEVICE_ROAD=portaudio" LABELS audio)

# No sound server and PortAudio's start held (a shim linked ahead of PortAudio); ALSA reaches
# the test server's microphone on its own (see the test), so it needs the server.
vocamix_add_test(program_slow_start_audiotest SOURCES program_slow_start_audiotest.cpp
  LIBS vocamix_portaudio_slow_start vocamix_app Qt6::Test AUDIO)
add_dependencies(program_slow_start_audiotest vocamix_resources)

# The built program under Xvfb, with no sound server and PortAudio's start held (the shim
# preloaded): the test pings its window as a window manager does.
find_package(PkgConfig REQUIRED)
pkg_check_modules(PING_XCB IMPORTED_TARGET xcb)
if(PING_XCB_FOUND)
  vocamix_add_test(program_window_ping_test SOURCES program_window_ping_test.cpp
    LIBS Qt6::Core PkgConfig::PING_XCB XVFB TIMEOUT 300)
  target_compile_definitions(program_window_ping_test PRIVATE
    VOCAMIX_PROGRAM_PATH="$<TARGET_FILE:vocamix>"
    VOCAMIX_SLOW_START_PATH="$<TARGET_FILE:vocamix_portaudio_slow_start>")
  add_dependencies(program_window_ping_test vocamix vocamix_portaudio_slow_start)
endif()
