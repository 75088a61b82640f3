# Parsing and writing JSON with KJsonReader/KJsonWriter against QJsonDocument.
if(TARGET tessaro)
  add_executable(json_bench ${CMAKE_CURRENT_LIST_DIR}/json_bench.cpp)
  target_link_libraries(json_bench PRIVATE tessaro Qt6::Core benchmark::benchmark)
endif()
