#pragma once
// What the ALSA control interface says about a card and its PCM devices.
#include <string>
#include <vector>

struct AlsaCardInfo {
    int index = -1;
    std::string id; // unique among the cards present ("PCH", "Device_1")
    std::string name; // product name ("HDA Intel PCH")
    std::string driver; // driver ("HDA-Intel", "USB-Audio")
};

// The indexes of the cards present, ascending.
std::vector<int> alsaCards();
bool alsaCardInfo(int card, AlsaCardInfo *info);
// Whether the card has a PCM device of that direction; with `device` >= 0 that device only.
// `pcmName` receives the PCM's own name when given.
bool alsaCardHasPcm(int card, bool capture, int device = -1, std::string *pcmName = nullptr);
