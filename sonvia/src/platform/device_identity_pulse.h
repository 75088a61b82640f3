#pragma once
// A one-shot look at the sound server's sinks, sources and cards, for telling which card a
// device of the PulseAudio plug-in plays to or records from.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct PulseEndpoint {
    std::string name;
    std::string description;
    std::string driver;
    uint32_t card = UINT32_MAX;
    std::string monitorOfSink; // sources only
};

struct PulseCard {
    std::string name;
    std::string description;
    std::string driver;
    int alsaCard = -1; // the ALSA card number behind it, -1 when none
};

struct PulseSnapshot {
    bool valid = false;
    std::string defaultSink;
    std::string defaultSource;
    std::vector<PulseEndpoint> sinks;
    std::vector<PulseEndpoint> sources;
    std::map<uint32_t, PulseCard> cards;
};

// Asks the server (`server` empty: the client's default) and gives up after two seconds.
PulseSnapshot takePulseSnapshot(const std::string &server);
