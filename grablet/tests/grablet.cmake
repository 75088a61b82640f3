# Matching a player's streams needs no sound server; capturing one program's sound runs on
# the private server with tone players as the programs.
vocamix_add_test(grablet_player_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/grablet_player_test.cpp
  LIBS grablet)
target_include_directories(grablet_player_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../src)

vocamix_add_test(grablet_capture_audiotest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/grablet_audiotest.cpp
  LIBS grablet
  AUDIO)
target_include_directories(grablet_capture_audiotest PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../src)
