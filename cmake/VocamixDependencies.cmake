find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Core5Compat StateMachine Test DBus)
set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTORCC ON)

pkg_check_modules(PORTAUDIO REQUIRED IMPORTED_TARGET portaudio-2.0)
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)
pkg_check_modules(LIBAV REQUIRED IMPORTED_TARGET libavcodec libavutil libswresample)
find_package(pugixml REQUIRED)

# libresample's pkg-config file is broken on Debian; find the library directly.
find_library(RESAMPLE_LIBRARY NAMES resample REQUIRED)
find_path(RESAMPLE_INCLUDE_DIR libresample.h REQUIRED)
add_library(resample::resample UNKNOWN IMPORTED)
set_target_properties(resample::resample PROPERTIES
  IMPORTED_LOCATION ${RESAMPLE_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${RESAMPLE_INCLUDE_DIR})

if(VOCAMIX_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(VOCAMIX_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
