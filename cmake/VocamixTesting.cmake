# vocamix_add_test(<name> SOURCES <files...> [LIBS <targets...>] [AUDIO] [XVFB] [TIMEOUT <s>] [LABELS <l...>])
#
# One GoogleTest executable registered with CTest. Every test runs with the offscreen Qt
# platform and a private XDG_RUNTIME_DIR. AUDIO tests depend on the private PulseAudio
# fixture and take its lock, because they share one null sink; they carry the labels audio and
# shared_server. XVFB tests run under xvfb-run.
set(VOCAMIX_PULSE_RUNTIME ${CMAKE_BINARY_DIR}/test-runtime/pulse)
set(VOCAMIX_QT_RUNTIME ${CMAKE_BINARY_DIR}/test-runtime/qt)
file(MAKE_DIRECTORY ${VOCAMIX_QT_RUNTIME})
file(CHMOD ${VOCAMIX_QT_RUNTIME} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# Seconds the long tests take, roughly, in the memory pass on two cores (their order is what
# counts). Run side by side, CTest starts the costliest test first: otherwise a fresh build
# folder, with no timings of its own yet, starts them in the order they were registered, and
# the run ends with a long test running alone. Tests not listed are short.
set(VOCAMIX_TEST_COSTS
  engine_accompaniment_steady_audiotest 120
  program_held_server_audiotest 100
  program_held_server_audiotest_portaudio 90
  engine_server_loss_audiotest 90
  engine_server_loss_audiotest_portaudio 90
  engine_held_server_audiotest_server 60
  engine_teardown_audiotest 50
  engine_teardown_audiotest_portaudio 50
  engine_table_audiotest 45
  engine_table_audiotest_portaudio 45
  engine_notice_audiotest 45
  accompaniment_queue_test 45
  capture_mode_restart_audiotest 35
  capture_mode_restart_audiotest_portaudio 35
  engine_reentry_audiotest 35
  engine_reentry_audiotest_portaudio 35
  program_server_loss_audiotest 35
  looptap_capture_audiotest 30
  engine_notice_audiotest_portaudio 30
  program_audiotest 50
  program_window_ping_test 110
  engine_report_audiotest 25
  engine_report_audiotest_portaudio 25
  capture_mode_audiotest 20
  mixer_second_capture_audiotest 20
  server_watch_late_folder_audiotest 15
  windows_translucent_x11_test 15
  capture_mode_fresh_server_audiotest 15
  program_alsa_restart_audiotest 15
  program_late_server_audiotest 15
  grablet_capture_audiotest 12
  program_slow_start_audiotest 12
  engine_steady_tone_audiotest 12
  engine_stream_audiotest 10
  engine_stream_audiotest_portaudio 10)

# Gives the tests of the current folder their costs, and their programs their precompiled
# headers. Test properties can only be set in the folder that made the test, and some folders
# add tests in deferred calls or with add_test(): this runs deferred twice, so after every
# deferred call the folder's files have queued.
function(vocamix_apply_test_costs stage)
  if(stage STREQUAL "queue")
    cmake_language(DEFER CALL vocamix_apply_test_costs apply)
    return()
  endif()
  get_property(tests DIRECTORY PROPERTY TESTS)
  set(costs ${VOCAMIX_TEST_COSTS})
  while(costs)
    list(POP_FRONT costs test cost)
    if(test IN_LIST tests)
      set_tests_properties(${test} PROPERTIES COST ${cost})
    endif()
  endwhile()
  # GCC reads its precompiled header about as slowly as it parses GoogleTest's headers.
  if(VOCAMIX_PRECOMPILED_HEADERS AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    vocamix_share_test_headers()
  endif()
endfunction()

# The test programs of the current folder that are compiled alike (the same libraries, so the
# same definitions; no definitions of their own; the same options) share one precompiled
# header: GoogleTest's, with Qt's where they use Qt. A compiler refuses a header made with other
# definitions, and one is worth its own compile only for three programs or more.
function(vocamix_share_test_headers)
  get_property(programs DIRECTORY PROPERTY VOCAMIX_TEST_PROGRAMS)
  set(kinds)
  foreach(program ${programs})
    get_target_property(definitions ${program} COMPILE_DEFINITIONS)
    get_target_property(options ${program} COMPILE_OPTIONS)
    if(definitions)
      continue()
    endif()
    get_target_property(libraries ${program} LINK_LIBRARIES)
    string(MD5 kind "${libraries} ${options}")
    list(APPEND kinds ${kind})
    list(APPEND programs_${kind} ${program})
    set(libraries_${kind} "${libraries}")
  endforeach()
  list(REMOVE_DUPLICATES kinds)
  foreach(kind ${kinds})
    list(LENGTH programs_${kind} count)
    if(count LESS 3)
      continue()
    endif()
    set(headers <gtest/gtest.h>)
    set(qt OFF)
    foreach(library ${libraries_${kind}})
      if(library MATCHES "^(tessaro.*|vocamix_app|Qt6::Widgets)$")
        set(qt ON)
      elseif(library STREQUAL "Qt6::Test")
        list(APPEND headers <QtTest/QTest> <QtTest/QSignalSpy>)
      endif()
    endforeach()
    if(qt)
      list(APPEND headers <QtCore/QObject> <QtCore/QPointer> <QtCore/QString> <QtGui/QImage>
        <QtGui/QPainter> <QtWidgets/QApplication> <QtWidgets/QGraphicsScene>
        <QtWidgets/QGraphicsView> <QtWidgets/QGraphicsWidget>)
    endif()
    list(POP_FRONT programs_${kind} first)
    target_precompile_headers(${first} PRIVATE ${headers})
    foreach(program ${programs_${kind}})
      target_precompile_headers(${program} REUSE_FROM ${first})
    endforeach()
  endforeach()
endfunction()

function(vocamix_add_test name)
  cmake_parse_arguments(T "AUDIO;XVFB" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  get_property(costs_queued DIRECTORY PROPERTY VOCAMIX_TEST_COSTS_QUEUED)
  if(NOT costs_queued)
    set_property(DIRECTORY PROPERTY VOCAMIX_TEST_COSTS_QUEUED ON)
    cmake_language(DEFER CALL vocamix_apply_test_costs queue)
  endif()
  add_executable(${name} ${T_SOURCES})
  set_property(DIRECTORY APPEND PROPERTY VOCAMIX_TEST_PROGRAMS ${name})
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
  # Right after the test's own objects, where each program compiled these before: constructors
  # run in the order of the objects.
  target_link_libraries(${name} PRIVATE $<TARGET_OBJECTS:vocamix_portaudio_noise_filter>)
  if(VOCAMIX_TSAN)
    target_link_libraries(${name} PRIVATE $<TARGET_OBJECTS:vocamix_sanitizer_symbols>)
  endif()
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
    list(APPEND T_LABELS audio shared_server)
  else()
    list(APPEND env "XDG_RUNTIME_DIR=${VOCAMIX_QT_RUNTIME}")
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}")
endfunction()
