# libFuzzer target for the window loader (configure with clang and -DVOCAMIX_FUZZERS=ON). The
# framework library is built with the fuzzer's coverage instrumentation and the sanitizers in
# that build; the CTest test runs the fuzzer for about 20 seconds, seeded with every window
# description of the repository and a few hand-made ones.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "VOCAMIX_FUZZERS needs clang (CXX=clang++)")
endif()

set(XMLUI_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
target_compile_options(tessaro PRIVATE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
target_link_options(tessaro PRIVATE -fsanitize=address,undefined)

add_executable(xmlui_fuzzer ${XMLUI_FUZZ_DIR}/xmlui_fuzzer.cpp)
target_include_directories(xmlui_fuzzer PRIVATE ${PROJECT_SOURCE_DIR}/tessaro/include/tessaro)
target_compile_options(xmlui_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
target_link_options(xmlui_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(xmlui_fuzzer PRIVATE tessaro Qt6::Widgets)

# The seeds: the repository's descriptions, gathered under names made from their paths.
set(XMLUI_FUZZ_SEEDS ${CMAKE_BINARY_DIR}/fuzz/xmlui_seeds)
file(GLOB_RECURSE XMLUI_DESCRIPTIONS CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/tessaro/*.xml ${PROJECT_SOURCE_DIR}/vocamix/*.xml)
foreach(description ${XMLUI_DESCRIPTIONS})
  file(RELATIVE_PATH seed ${PROJECT_SOURCE_DIR} ${description})
  string(REPLACE "/" "_" seed ${seed})
  configure_file(${description} ${XMLUI_FUZZ_SEEDS}/${seed} COPYONLY)
endforeach()

set(XMLUI_FUZZ_WORK ${CMAKE_BINARY_DIR}/fuzz/xmlui)
file(MAKE_DIRECTORY ${XMLUI_FUZZ_WORK})
add_test(NAME xmlui_fuzz
  COMMAND xmlui_fuzzer -max_total_time=20 -max_len=16384 -rss_limit_mb=2048 -timeout=10
          -dict=${XMLUI_FUZZ_DIR}/xmlui.dict -artifact_prefix=${XMLUI_FUZZ_WORK}/
          ${XMLUI_FUZZ_WORK} ${XMLUI_FUZZ_SEEDS} ${XMLUI_FUZZ_DIR}/corpus)
set_tests_properties(xmlui_fuzz PROPERTIES TIMEOUT 120 LABELS fuzz
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan.supp:print_suppressions=0")
