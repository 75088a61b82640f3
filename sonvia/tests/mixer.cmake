# Mixer backends, the sound-card inventory and device identity.
set(MIXER_TEST_INCLUDES ${CMAKE_SOURCE_DIR}/sonvia/src)

vocamix_add_test(mixer_backend_test SOURCES mixer_backend_test.cpp LIBS sonvia)
vocamix_add_test(mixer_sound_cards_test SOURCES mixer_sound_cards_test.cpp LIBS sonvia)
vocamix_add_test(mixer_alsa_test SOURCES mixer_alsa_test.cpp LIBS sonvia)
vocamix_add_test(mixer_identity_audiotest SOURCES mixer_identity_audiotest.cpp
  LIBS sonvia PkgConfig::PORTAUDIO PkgConfig::ALSA AUDIO)
foreach(t mixer_backend_test mixer_sound_cards_test mixer_alsa_test mixer_identity_audiotest)
  target_include_directories(${t} PRIVATE ${MIXER_TEST_INCLUDES})
endforeach()
vocamix_add_test(mixer_alsa_audiotest SOURCES mixer_alsa_audiotest.cpp
  LIBS sonvia PkgConfig::ALSA AUDIO)
target_include_directories(mixer_alsa_audiotest PRIVATE ${MIXER_TEST_INCLUDES})
vocamix_add_test(mixer_routing_test SOURCES mixer_routing_test.cpp LIBS sonvia)
target_include_directories(mixer_routing_test PRIVATE ${MIXER_TEST_INCLUDES})
vocamix_add_test(mixer_second_capture_audiotest SOURCES mixer_second_capture_audiotest.cpp
  LIBS sonvia AUDIO TIMEOUT 180)
target_include_directories(mixer_second_capture_audiotest PRIVATE ${MIXER_TEST_INCLUDES})
