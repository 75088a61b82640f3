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

// The device walk behind the engine's enumerations: reports (status 0, index, isDefault, name)
// for every device of PortAudio's default host API that has channels of the direction, in index
// order, leaving out stereo-mix inputs; stops when `report` returns false. Before Pa_Initialize
// it reports once (status -1, index 0, false, "") and returns false; else true.
using DeviceReport = std::function<bool(int status, int index, bool isDefault, const char *name)>;
SONVIA_AUTOTEST_EXPORT bool walkDevices(bool capture, const DeviceReport &report);

// The PortAudio device a stream opens for `device` as the application gives it: a device index
// of the direction (every index the walk reports) opens that device; anything else (-1
// included) gives -1, PortAudio's default device of the direction. An index while the list
// cannot be read (PortAudio not started yet, or reading it again, or about to read it again
// for a server that came or went) gives DeviceNotKnownYet: the default would be a device the
// application did not name.
constexpr int DeviceNotKnownYet = -2;
SONVIA_AUTOTEST_EXPORT int deviceForStream(int device, bool capture);

// The sound server's source (capture) or sink behind PortAudio device `deviceIndex`, for
// opening the stream straight on the server: the device of a PCM of the PulseAudio plug-in,
// or the server's endpoint on the same ALSA card. Empty for the server's default (-1, the
// plug-in's default device, or a device the server does not show). Under a PortAudio reader,
// held to the end: ALSA's configuration, which names the plug-in's devices, is freed and read
// again with the list.
SONVIA_AUTOTEST_EXPORT std::string serverEndpointOf(int deviceIndex, bool capture);

// The same in two steps, so that the server is asked with no PortAudio reader held: what the
// list says of the device (under the reader), then the server's endpoint for it.
namespace sonvia {
struct ServerEndpointQuery {
    std::string endpoint; // named by the device itself (a PCM of the PulseAudio plug-in)
    int alsaCard = -1; // else the ALSA card to look for among the server's endpoints
};
SONVIA_AUTOTEST_EXPORT ServerEndpointQuery serverEndpointQueryOf(int deviceIndex, bool capture);
// False when the answer needs a look at the server that `brief` does not allow (none was
// taken yet): the caller tries again with patience. Otherwise `endpoint` is the answer.
SONVIA_AUTOTEST_EXPORT bool serverEndpointFor(
    const ServerEndpointQuery &query, bool capture, bool brief, std::string *endpoint);
} // namespace sonvia

// Whether a device name stands for a stereo-mix input.
SONVIA_AUTOTEST_EXPORT bool isStereoMixDevice(const char *name);
