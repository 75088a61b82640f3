#pragma once
// Which sound card a PortAudio device sits on. PortAudio's ALSA host names card devices
// "<card>: <pcm> (hw:C,D)" and configured devices by their ALSA name ("default", "pulse");
// the identity comes from the card's ALSA control information, and for devices of the
// PulseAudio plug-in from the sound server's sink or source behind them (a sink's monitor sits
// on the sink's card).
#include "sonvia/sonvia_global.h"

#include <functional>
#include <string>

struct DeviceIdentity {
    std::string description; // the card's (or server sink's) product description
    std::string module; // the driver behind the device
    std::string card; // identity of the card; empty when unknown
    int mixer = -1; // id of the card's recording mixer, -1 when none
};

// Two devices sit on the same card when their card identities are known and equal; a query
// that failed never makes two devices equal.
SONVIA_AUTOTEST_EXPORT bool sameCard(const DeviceIdentity &a, const DeviceIdentity &b);

// Fills `identity` for the capture or playback side of PortAudio device `deviceIndex` and
// returns true when PortAudio knows the device and has channels of that direction. The
// identity may still be partly empty when the queries behind it failed. Answers are kept per
// device and direction until PortAudio's device list changes.
SONVIA_AUTOTEST_EXPORT bool queryDeviceIdentity(
    int deviceIndex, bool capture, DeviceIdentity *identity);

// The identity of an ALSA device name as PortAudio reports it, without PortAudio.
SONVIA_AUTOTEST_EXPORT DeviceIdentity identityOfAlsaDevice(const std::string &paName, bool capture);

// Tests set up devices of sound cards that this machine does not have: while a resolver is
// installed it answers every query (nullptr removes it).
using DeviceIdentityResolver = std::function<bool(int deviceIndex, bool capture, DeviceIdentity *)>;
SONVIA_AUTOTEST_EXPORT void setDeviceIdentityResolver(DeviceIdentityResolver resolver);
