# JSON reader and writer, and the data helpers of KUtility.
if(TARGET tessaro)
  vocamix_add_test(tessaro_json_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/json_reader_test.cpp ${CMAKE_CURRENT_LIST_DIR}/json_writer_test.cpp
    LIBS tessaro Qt6::Core)
  target_include_directories(tessaro_json_test PRIVATE ${PROJECT_SOURCE_DIR}/tessaro/core/json)

  vocamix_add_test(tessaro_data_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/data_fragments_test.cpp ${CMAKE_CURRENT_LIST_DIR}/data_utility_test.cpp
    LIBS tessaro Qt6::Gui Qt6::Widgets)
endif()

# libFuzzer targets for the JSON reader and the fragment payload reader, built with clang under
# VOCAMIX_FUZZERS; each smoke run is a test of its own (about 20 seconds, from its seed corpus).
if(VOCAMIX_FUZZERS)
  include(${PROJECT_SOURCE_DIR}/tessaro/core/json/fuzz/fuzz.cmake)
  include(${PROJECT_SOURCE_DIR}/tessaro/core/data/fuzz/fuzz.cmake)
endif()
