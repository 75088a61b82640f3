# Tests of the following window, the bubble tips, the tool tip and the native parent host.
# The host needs a real X server, and creates the "native" windows through xcb itself.
function(tessaro_following_test name)
  vocamix_add_test(${name} ${ARGN} LIBS tessaro Qt6::Test)
  target_include_directories(${name} PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}
    ${CMAKE_CURRENT_LIST_DIR}/..
    ${CMAKE_CURRENT_LIST_DIR}/../windows
    ${CMAKE_CURRENT_LIST_DIR}/../core
    ${CMAKE_CURRENT_LIST_DIR}/../include/tessaro)
endfunction()

tessaro_following_test(windows_follow_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/windows_follow_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/following_support.h)
tessaro_following_test(windows_tip_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/windows_tip_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/following_support.h)
if(XCB_FOUND)
  tessaro_following_test(windows_host_test XVFB
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/windows_host_test.cpp)
  target_link_libraries(windows_host_test PRIVATE PkgConfig::XCB)
endif()
