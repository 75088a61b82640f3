# Whole-process CPU of recording with the engine against ffmpeg, and the program's idle CPU:
# bench/device_streams.sh drives this program.
if(NOT TARGET sonvia)
  return()
endif()
add_executable(bench_device_streams ${CMAKE_CURRENT_LIST_DIR}/device_streams.cpp)
target_link_libraries(bench_device_streams PRIVATE sonvia)
