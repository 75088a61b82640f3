# The program: its controller without a sound server, on the private sound server, and the
# built program started as a process under Xvfb.
if(NOT TARGET vocamix_app)
  return()
endif()

vocamix_add_test(program_logic_test SOURCES program_logic_test.cpp
  LIBS vocamix_app Qt6::Test)
add_dependencies(program_logic_test vocamix_resources)

vocamix_add_test(program_audiotest SOURCES program_audiotest.cpp
  LIBS vocamix_app Qt6::Test AUDIO)
add_dependencies(program_audiotest vocamix_resources)

vocamix_add_test(program_process_test SOURCES program_process_test.cpp
  LIBS Qt6::Gui AUDIO XVFB)
target_compile_definitions(program_process_test PRIVATE
  VOCAMIX_PROGRAM_PATH="$<TARGET_FILE:vocamix>")
add_dependencies(program_process_test vocamix)

# AddressSanitizer builds: the leak checker ignores what system libraries keep for good. The
# program started by the process test inherits the setting.
if(VOCAMIX_ASAN)
  foreach(test program_logic_test program_audiotest program_process_test)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
      "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/lsan.supp:print_suppressions=0")
  endforeach()
endif()
