# Colour maths, resources, themes, screens, frame painters, flow layout and the built-in bundle.

# The painter of the built-in theme images. Its output is committed under theme/image/theme;
# run `tessaro_paint_theme tessaro/theme` from the source root after changing it.
set(THEME_PAINTER_DIR ${PROJECT_SOURCE_DIR}/tessaro/theme/painter)
add_executable(tessaro_paint_theme ${THEME_PAINTER_DIR}/main.cpp ${THEME_PAINTER_DIR}/themeimages.cpp)
target_link_libraries(tessaro_paint_theme PRIVATE Qt6::Gui)

foreach(area colormath theme bundle screens painters flowlayout)
  vocamix_add_test(foundation_${area}_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/foundation_${area}.cpp LIBS tessaro)
  # The tests reach the library's private headers (core/..._p.h).
  target_include_directories(foundation_${area}_test PRIVATE ${PROJECT_SOURCE_DIR}/tessaro)
endforeach()
target_sources(foundation_bundle_test PRIVATE ${THEME_PAINTER_DIR}/themeimages.cpp)
target_include_directories(foundation_bundle_test PRIVATE ${THEME_PAINTER_DIR})
