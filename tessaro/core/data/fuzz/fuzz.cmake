# libFuzzer target for the fragment payload reader (configure with clang and
# -DVOCAMIX_FUZZERS=ON); the CTest test runs it for about 20 seconds from the seed corpus.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "VOCAMIX_FUZZERS needs clang (CXX=clang++)")
endif()

set(FRAGMENTS_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
add_executable(fragments_fuzzer ${FRAGMENTS_FUZZ_DIR}/fragments_fuzzer.cpp
  ${PROJECT_SOURCE_DIR}/tessaro/core/kutility_data.cpp)
target_include_directories(fragments_fuzzer PRIVATE ${PROJECT_SOURCE_DIR}/tessaro/include
  ${PROJECT_SOURCE_DIR}/tessaro/include/tessaro)
target_compile_definitions(fragments_fuzzer PRIVATE TESSARO_BUILDING_LIBRARY)
target_compile_options(fragments_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
target_link_options(fragments_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(fragments_fuzzer PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets)

set(FRAGMENTS_FUZZ_WORK ${CMAKE_BINARY_DIR}/fuzz/fragments)
file(MAKE_DIRECTORY ${FRAGMENTS_FUZZ_WORK})
add_test(NAME fragments_fuzz
  COMMAND fragments_fuzzer -max_total_time=20 -max_len=8192 -rss_limit_mb=2048 -timeout=10
          -artifact_prefix=${FRAGMENTS_FUZZ_WORK}/ ${FRAGMENTS_FUZZ_WORK} ${FRAGMENTS_FUZZ_DIR}/corpus)
set_tests_properties(fragments_fuzz PROPERTIES TIMEOUT 120 LABELS fuzz
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
