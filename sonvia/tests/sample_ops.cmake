# The sample arithmetic of the playback path against the plain per-sample expressions.
vocamix_add_test(sample_ops_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/sample_ops_test.cpp LIBS sonvia)
target_include_directories(sample_ops_test PRIVATE ${PROJECT_SOURCE_DIR}/sonvia/src)
