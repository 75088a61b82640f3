# CPU cost of the engine's capture and playback paths per packet, against libavcodec alone.
# It drives the engine's internal handlers, which are exported only in test builds.
if(NOT TARGET sonvia OR NOT VOCAMIX_BUILD_TESTS)
  return()
endif()
add_executable(bench_capture_playback ${CMAKE_CURRENT_LIST_DIR}/capture_playback.cpp)
target_include_directories(bench_capture_playback PRIVATE ${CMAKE_SOURCE_DIR}/sonvia/src
  ${CMAKE_SOURCE_DIR}/looptap/include ${CMAKE_SOURCE_DIR}/grablet/include)
target_link_libraries(bench_capture_playback PRIVATE sonvia PkgConfig::LIBAV PkgConfig::PORTAUDIO)
