#pragma once
// An ALSA configuration for tests: the system's own plus extra PCMs of the PulseAudio plug-in
// on the private test server, such as the test sink's monitor standing for the playback card's
// stereo-mix input. Install it before PortAudio or ALSA first reads its configuration.
#include "test_environment.h"

#include <cstdlib>
#include <fstream>
#include <string>

class TestAlsaConfig {
public:
    // `extra` holds ALSA configuration text.
    explicit TestAlsaConfig(const std::string &extra)
    {
        rewrite(extra);
        setenv("ALSA_CONFIG_PATH", ("/usr/share/alsa/alsa.conf:" + path()).c_str(), 1);
    }
    ~TestAlsaConfig() { unsetenv("ALSA_CONFIG_PATH"); }
    // ALSA reads the new text when its configuration is next updated (PortAudio's next start).
    void rewrite(const std::string &extra) { std::ofstream(path()) << extra; }

private:
    std::string path() const { return m_dir.path() + "/extra.conf"; }

    testsupport::TempDir m_dir;
};

// A pulse PCM named `name` recording or playing `device` of the test server.
inline std::string pulsePcm(const std::string &name, const std::string &device)
{
    return "pcm.\"" + name + "\" {\n  type pulse\n  device \"" + device + "\"\n}\n";
}

// ALSA's default device on the test server `server` (its microphone and sink), reached by
// ALSA alone, as on a machine whose programs see no sound server.
inline std::string defaultOnTestServer(const std::string &server)
{
    return "pcm.!default {\n"
           "  type asym\n"
           "  capture.pcm { type pulse server \""
        + server
        + "\" device \"test_mic\" }\n"
          "  playback.pcm { type pulse server \""
        + server
        + "\" device \"test_sink\" }\n"
          "}\n";
}
