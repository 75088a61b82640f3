# The converter needs no sound server; the capture tests record the private server's
# default sink monitor.
vocamix_add_test(looptap_converter_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/looptapconverter_test.cpp
  LIBS looptap)
target_include_directories(looptap_converter_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../src)

vocamix_add_test(looptap_capture_audiotest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/looptap_audiotest.cpp
  LIBS vocamix_looptap_connect_gate looptap
  AUDIO)
set_target_properties(looptap_capture_audiotest PROPERTIES ENABLE_EXPORTS ON)
target_include_directories(looptap_capture_audiotest PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../src)
