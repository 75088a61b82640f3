# libFuzzer target for the JSON reader (configure with clang and -DVOCAMIX_FUZZERS=ON). The
# reader's sources are compiled into the fuzzer itself with the sanitizers; the CTest test
# runs it for about 20 seconds from the seed corpus.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "VOCAMIX_FUZZERS needs clang (CXX=clang++)")
endif()

set(JSON_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
set(JSON_DIR ${JSON_FUZZ_DIR}/..)
add_executable(json_parser_fuzzer
  ${JSON_FUZZ_DIR}/json_parser_fuzzer.cpp
  ${JSON_DIR}/jsonlexer.cpp ${JSON_DIR}/jsonparser.cpp ${JSON_DIR}/jsonreader.cpp
  ${JSON_DIR}/jsonwriter.cpp ${JSON_DIR}/kjsonreader.cpp)
target_include_directories(json_parser_fuzzer PRIVATE ${JSON_DIR} ${PROJECT_SOURCE_DIR}/tessaro/include
  ${PROJECT_SOURCE_DIR}/tessaro/include/tessaro)
target_compile_definitions(json_parser_fuzzer PRIVATE TESSARO_BUILDING_LIBRARY)
target_compile_options(json_parser_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
target_link_options(json_parser_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(json_parser_fuzzer PRIVATE Qt6::Core)

set(JSON_FUZZ_WORK ${CMAKE_BINARY_DIR}/fuzz/json_parser)
file(MAKE_DIRECTORY ${JSON_FUZZ_WORK})
add_test(NAME json_parser_fuzz
  COMMAND json_parser_fuzzer -max_total_time=20 -max_len=8192 -rss_limit_mb=2048 -timeout=10
          -dict=${JSON_FUZZ_DIR}/json.dict -artifact_prefix=${JSON_FUZZ_WORK}/
          ${JSON_FUZZ_WORK} ${JSON_FUZZ_DIR}/corpus)
set_tests_properties(json_parser_fuzz PROPERTIES TIMEOUT 120 LABELS fuzz)
