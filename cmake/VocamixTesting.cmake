# vocamix_add_test(<name> SOURCES <files...> [LIBS <targets...>] [AUDIO] [XVFB] [TIMEOUT <s>] [LABELS <l...>])
#
# One GoogleTest executable registered with CTest. Every test runs with the offscreen Qt
# platform and a private XDG_RUNTIME_DIR. AUDIO tests depend on the private PulseAudio
# fixture and take its lock, because they share one null sink. XVFB tests run under xvfb-run.
set(VOCAMIX_PULSE_RUNTIME ${CMAKE_BINARY_DIR}/test-runtime/pulse)
set(VOCAMIX_QT_RUNTIME ${CMAKE_BINARY_DIR}/test-runtime/qt)
file(MAKE_DIRECTORY ${VOCAMIX_QT_RUNTIME})
file(CHMOD ${VOCAMIX_QT_RUNTIME} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

function(vocamix_add_test name)
  cmake_parse_arguments(T "AUDIO;XVFB" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  # Most tests declare no QObject of their own: running moc over them costs a process per test
  # and an extra object to compile for nothing. (A test that gains its first Q_OBJECT needs
  # cmake to run again.)
  set(needs_moc OFF)
  foreach(source ${T_SOURCES})
    get_filename_component(source ${source} ABSOLUTE)
    file(STRINGS ${source} moc_lines REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|#include \".*\\.moc\"")
    if(moc_lines)
      set(needs_moc ON)
    endif()
  endforeach()
  set_target_properties(${name} PROPERTIES AUTOMOC ${needs_moc})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock vocamix_testsupport ${T_LIBS})
  if(T_XVFB)
    add_test(NAME ${name} COMMAND xvfb-run -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:${name}>)
    set(platform "QT_QPA_PLATFORM=xcb")
  else()
    add_test(NAME ${name} COMMAND ${name})
    set(platform "QT_QPA_PLATFORM=offscreen")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(env ${platform} "VOCAMIX_TEST_TMP=${CMAKE_BINARY_DIR}/test-runtime/tmp")
  if(VOCAMIX_TSAN)
    list(APPEND env "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/tsan.supp")
  endif()
  if(VOCAMIX_ASAN)
    # Programs the test starts inherit the setting.
    list(APPEND env
      "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/lsan.supp:print_suppressions=0")
  endif()
  if(T_AUDIO)
    list(APPEND env "XDG_RUNTIME_DIR=${VOCAMIX_PULSE_RUNTIME}"
                    "PULSE_SERVER=unix:${VOCAMIX_PULSE_RUNTIME}/pulse/native"
                    "PULSE_CLIENTCONFIG=${VOCAMIX_PULSE_RUNTIME}/client.conf")
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED pulse RESOURCE_LOCK pulse_server)
    add_dependencies(${name} vocamix_tone_player)
    list(APPEND T_LABELS audio)
  else()
    list(APPEND env "XDG_RUNTIME_DIR=${VOCAMIX_QT_RUNTIME}")
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}")
endfunction()
