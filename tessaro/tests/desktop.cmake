# Desktop services of KUtility: XDG folders, shortcuts, autostart, environment and file-type
# association. Each program runs in a sandbox of its own (desktop_sandbox.h).
foreach(test desktop_entry_test desktop_shortcuts_test desktop_association_test)
  vocamix_add_test(${test} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp LIBS tessaro Qt6::Core)
  target_include_directories(${test} PRIVATE ${PROJECT_SOURCE_DIR}/tessaro/core
                                             ${PROJECT_SOURCE_DIR}/tessaro/include/tessaro)
endforeach()
