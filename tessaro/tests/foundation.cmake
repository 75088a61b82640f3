# Colour maths, resources, themes, screens, frame painters, flow layout and the built-in bundle.
foreach(area colormath theme)
  vocamix_add_test(foundation_${area}_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/foundation_${area}.cpp LIBS tessaro)
  # The tests reach the library's private headers (core/..._p.h).
  target_include_directories(foundation_${area}_test PRIVATE ${PROJECT_SOURCE_DIR}/tessaro)
endforeach()
