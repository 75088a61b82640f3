# Tests of the framework's windows. The popup window's tests run offscreen and again on a
# real X server without a window manager, where moving and resizing fall back to the window's
# own pointer handling.
set(TESSARO_WINDOWS_TEST_INCLUDES
  ${CMAKE_CURRENT_LIST_DIR}
  ${CMAKE_CURRENT_LIST_DIR}/..
  ${CMAKE_CURRENT_LIST_DIR}/../windows
  ${CMAKE_CURRENT_LIST_DIR}/../core
  ${CMAKE_CURRENT_LIST_DIR}/../include/tessaro)

function(tessaro_windows_test name)
  vocamix_add_test(${name} ${ARGN} LIBS tessaro Qt6::Test)
  target_include_directories(${name} PRIVATE ${TESSARO_WINDOWS_TEST_INCLUDES})
endfunction()

tessaro_windows_test(windows_popup_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/windows_popup_test.cpp)
tessaro_windows_test(windows_popup_x11_test XVFB
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/windows_popup_test.cpp)
tessaro_windows_test(windows_msgbox_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/windows_msgbox_test.cpp)
# Its cases share process-wide state (the class registry, the look of later boxes): they run
# again in a new order each round.
add_test(NAME windows_msgbox_shuffled_test
  COMMAND windows_msgbox_test --gtest_shuffle --gtest_repeat=3)
get_test_property(windows_msgbox_test ENVIRONMENT msgbox_test_env)
set_tests_properties(windows_msgbox_shuffled_test PROPERTIES ENVIRONMENT "${msgbox_test_env}"
  TIMEOUT 240)
tessaro_windows_test(windows_dialog_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/windows_dialog_test.cpp)
tessaro_windows_test(windows_msgbox_x11_test XVFB
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/windows_msgbox_test.cpp)
# Translucent menus and popup windows read back from an X server without a compositing manager.
tessaro_windows_test(windows_translucent_x11_test XVFB
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/windows_translucent_x11_test.cpp)
if(TARGET windows_translucent_x11_test AND TARGET PkgConfig::XCB)
  target_link_libraries(windows_translucent_x11_test PRIVATE PkgConfig::XCB)
endif()
# Windows under a window manager that honours transient windows (openbox), read back from the
# X server: the stacking order, the keyboard focus, the offered functions and the names.
tessaro_windows_test(windows_owner_x11_test XVFB TIMEOUT 300
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/windows_owner_x11_test.cpp)
if(TARGET windows_owner_x11_test AND TARGET PkgConfig::XCB)
  target_link_libraries(windows_owner_x11_test PRIVATE PkgConfig::XCB)
endif()
# Its window manager and windows want the machine to themselves: beside another test, windows
# were seen to wait past 20 s for their first exposure. Xlib writes a Chinese WM_NAME in the
# locale's encoding: the test runs in the UTF-8 locale a desktop session has.
if(TEST windows_owner_x11_test)
  set_tests_properties(windows_owner_x11_test PROPERTIES RUN_SERIAL TRUE)
  set_property(TEST windows_owner_x11_test APPEND PROPERTY ENVIRONMENT "LC_ALL=C.UTF-8")
endif()
