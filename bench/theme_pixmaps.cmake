# The themed pixmap path: cold load (decode and recolour), cached load, and a theme change
# over 100 cached images. It empties the theme's caches through the library's test interface,
# which test builds export.
if(VOCAMIX_BUILD_TESTS AND TARGET tessaro)
  add_executable(bench_theme_pixmaps ${CMAKE_CURRENT_LIST_DIR}/theme_pixmaps.cpp)
  target_include_directories(bench_theme_pixmaps PRIVATE ${PROJECT_SOURCE_DIR}/tessaro)
  target_link_libraries(bench_theme_pixmaps PRIVATE tessaro benchmark::benchmark)
endif()
