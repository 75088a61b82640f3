#pragma once
// See portaudio_slow_start.cpp: PortAudio's start held for tests.

// A start of PortAudio waits at `gate` now (SONVIA_TEST_PA_START_GATE).
__attribute__((visibility("default"))) bool portAudioStartHeld(const char *gate);
