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
  LIBS vocamix_app Qt6::Test)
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
