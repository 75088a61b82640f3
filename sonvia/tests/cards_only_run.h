#pragma once
// A run with no sound server for the engine: PortAudio's ALSA host reaches the test server's
// devices only through ALSA's plug-in, named as ALSA's default, and the engine picks its own
// road. The engine's log goes to a folder of the run's own, which outlives the engine.
#include "engine_test_support.h"
#include "mixer_test_alsa.h"
#include "test_environment.h"

#include <cstdlib>
#include <string>

struct CardsOnlyRun {
    // `fixture`: the test server's address (PULSE_SERVER), which the test checks first.
    explicit CardsOnlyRun(const std::string &fixture)
        : alsa(defaultOnTestServer(fixture))
    {
        enginetest::useNoSoundServer();
        unsetenv("SONVIA_DEVICE_ROAD");
        unsetenv("SONVIA_CAPTURE_ROAD");
        enginetest::useLogFolder(folder.path());
    }

    const TestAlsaConfig alsa;
    testsupport::TempDir folder;
};
