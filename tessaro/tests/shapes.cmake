# Tests of the shape, masked image, frame animation, spinner, calendar, colour table and flip
# items (tessaro_items_test comes from items.cmake, included before this file).
tessaro_items_test(items_shape_test items_shape_test.cpp)
tessaro_items_test(items_animation_test items_animation_test.cpp)
target_compile_definitions(items_animation_test PRIVATE
  SHAPES_FIXTURE_DIR="${CMAKE_CURRENT_LIST_DIR}/shapes_fixtures")
tessaro_items_test(items_colortable_test items_colortable_test.cpp)
tessaro_items_test(items_flip_test items_flip_test.cpp)
tessaro_items_test(items_render_test items_render_test.cpp)
