# AAC codec and engine log files.
vocamix_add_test(codec_aac_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/codec_aac_test.cpp LIBS sonvia)
target_include_directories(codec_aac_test PRIVATE ${PROJECT_SOURCE_DIR}/sonvia/src)

vocamix_add_test(log_file_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/log_file_test.cpp LIBS sonvia)
target_include_directories(log_file_test PRIVATE ${PROJECT_SOURCE_DIR}/sonvia/src)
