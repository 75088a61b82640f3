/*
 * Works out which sound card a PortAudio device belongs to and which endpoint of the sound server
 * stands for it, and walks or checks device indices. A device name takes one of three paths: a
 * card number in the name, a PulseAudio plug-in definition in ALSA's configuration, or a PCM
 * opened to see which card it ends on. queryDeviceIdentity keeps its answers in g_devices, and
 * both it and serverEndpointFor draw on the server snapshots in g_snapshots under g_mutex. The
 * walk and the stream check read PortAudio's list directly and use neither cache.
 */
#include "platform/device_identity.h"

#include "platform/codepage936.h"
#include "platform/device_identity_pulse.h"
#include "platform/mixer_backend.h"
#include "platform/portaudio_setup.h"
#include "platform/sound_cards_alsa.h"

#include <alsa/asoundlib.h>
#include <map>
#include <mutex>
#include <portaudio.h>
#include <vector>

namespace {

std::mutex g_mutex;
DeviceIdentityResolver g_resolver;

// Both arrays are indexed by the bool `capture`: 0 is playback, 1 is capture. An empty name marks
// an entry that no query has filled since the last reset.
struct CachedDevice {
    std::string name;
    bool known[2] = { false, false };
    DeviceIdentity identity[2];
};
std::vector<CachedDevice> g_devices;
std::map<std::string, PulseSnapshot> g_snapshots; // by server

void identityOfCard(int card, DeviceIdentity *identity)
{
    AlsaCardInfo info;
    // Set before the card is asked, so the mixer id stands even when alsaCardInfo fails and the
    // other fields stay empty.
    identity->mixer = card;
    if (!alsaCardInfo(card, &info))
        return;
    identity->description = info.name;
    identity->module = info.driver;
    identity->card = "alsa:" + info.id;
}

// "<card>: <pcm> (hw:C,D)" gives C; -1 for other names.
int cardOfHardwareName(const std::string &name)
{
    // The last match counts, since the text before it is free: "USB Audio: #0 (hw:2,0)" gives 2.
    // An empty name finds nothing and returns before back(), which needs a character.
    const size_t open = name.rfind("(hw:");
    if (open == std::string::npos || name.back() != ')')
        return -1;
    int card = -1;
    int device = -1;
    if (sscanf(name.c_str() + open, "(hw:%d,%d)", &card, &device) != 2)
        return -1;
    return card;
}

std::string configString(snd_config_t *node, const char *key)
{
    snd_config_t *child = nullptr;
    const char *value = nullptr;
    if (snd_config_search(node, key, &child) < 0 || snd_config_get_string(child, &value) < 0
        || !value)
        return std::string();
    return value;
}

// The definition of an ALSA PCM of the PulseAudio plug-in: its device and server.
bool pulseDefinition(const std::string &name, std::string *device, std::string *server)
{
    if (snd_config_update() < 0 || !snd_config)
        return false;
    snd_config_t *definition = nullptr;
    if (snd_config_search_definition(snd_config, "pcm", name.c_str(), &definition) < 0)
        return false;
    const bool isPulse = configString(definition, "type") == "pulse";
    if (isPulse) {
        *device = configString(definition, "device");
        *server = configString(definition, "server");
    }
    // The search returned an expanded copy that the caller owns. configString has copied the
    // strings out of it, so nothing refers to it after this.
    snd_config_delete(definition);
    return isPulse;
}

const PulseSnapshot &snapshotOf(const std::string &server)
{
    // A failed snapshot is kept like a good one, so an unreachable server costs its waiting time
    // once and not for each device. Later insertions leave the returned reference valid; clearing
    // the map does not.
    auto it = g_snapshots.find(server);
    if (it == g_snapshots.end())
        it = g_snapshots.emplace(server, takePulseSnapshot(server)).first;
    return it->second;
}

const PulseEndpoint *findEndpoint(const std::vector<PulseEndpoint> &list, const std::string &name)
{
    for (const PulseEndpoint &e : list) {
        if (e.name == name)
            return &e;
    }
    return nullptr;
}

void identityOfPulseDevice(
    const std::string &device, const std::string &server, bool capture, DeviceIdentity *identity)
{
    const PulseSnapshot &snapshot = snapshotOf(server);
    if (!snapshot.valid)
        return;
    const PulseEndpoint *endpoint = nullptr;
    bool isSink = !capture;
    if (capture) {
        endpoint = findEndpoint(snapshot.sources, device.empty() ? snapshot.defaultSource : device);
        // A sink's monitor records what that sink's card plays.
        if (endpoint && !endpoint->monitorOfSink.empty()) {
            // A source with monitorOfSink "x" goes on as sink "x" and so gets the same card
            // identity as playback on that sink. A sink missing from the snapshot leaves the
            // identity empty.
            endpoint = findEndpoint(snapshot.sinks, endpoint->monitorOfSink);
            isSink = true;
        }
    } else {
        endpoint = findEndpoint(snapshot.sinks, device.empty() ? snapshot.defaultSink : device);
    }
    if (!endpoint)
        return;
    // Server "h" and card "c" give "pulse@h:card:c", no server gives "pulse:card:c", so equally
    // named cards of two servers stay apart.
    const std::string prefix = server.empty() ? "pulse:" : "pulse@" + server + ":";
    // An endpoint without a card, such as a null sink, finds nothing here; its own name then
    // serves as the identity.
    auto card = snapshot.cards.find(endpoint->card);
    if (card != snapshot.cards.end()) {
        identity->description = card->second.description;
        identity->module = card->second.driver;
        identity->card = prefix + "card:" + card->second.name;
    } else {
        identity->description = endpoint->description;
        identity->module = endpoint->driver;
        identity->card = prefix + (isSink ? "sink:" : "source:") + endpoint->name;
    }
}

// Configured devices other than the server's: the card the PCM ends on, if any.
void identityOfConfiguredDevice(const std::string &name, bool capture, DeviceIdentity *identity)
{
    snd_pcm_t *pcm = nullptr;
    // Non-blocking, so that a PCM in use fails at once instead of holding the caller; the identity
    // then stays empty.
    if (snd_pcm_open(&pcm, name.c_str(), capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK,
            SND_PCM_NONBLOCK)
        < 0)
        return;
    snd_pcm_info_t *info;
    snd_pcm_info_alloca(&info);
    const int card = snd_pcm_info(pcm, info) == 0 ? snd_pcm_info_get_card(info) : -1;
    // A PCM that ends on no card has a negative number. Its `card` stays empty, so sameCard
    // matches it with nothing.
    if (card >= 0) {
        identityOfCard(card, identity);
    } else {
        identity->description = name;
        identity->module = snd_pcm_type_name(snd_pcm_type(pcm));
    }
    snd_pcm_close(pcm);
}

} // namespace

bool sameCard(const DeviceIdentity &a, const DeviceIdentity &b)
{
    return !a.card.empty() && a.card == b.card;
}

DeviceIdentity identityOfAlsaDevice(const std::string &paName, bool capture)
{
    DeviceIdentity identity;
    const int card = cardOfHardwareName(paName);
    std::string device;
    std::string server;
    if (card >= 0)
        identityOfCard(card, &identity);
    else if (pulseDefinition(paName, &device, &server))
        identityOfPulseDevice(device, server, capture, &identity);
    else
        identityOfConfiguredDevice(paName, capture, &identity);
    return identity;
}

bool queryDeviceIdentity(int deviceIndex, bool capture, DeviceIdentity *identity)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Called with g_mutex held: a resolver that calls queryDeviceIdentity or
    // setDeviceIdentityResolver itself would deadlock.
    if (g_resolver)
        return g_resolver(deviceIndex, capture, identity);
    const sonvia::PortAudioReader reader;
    if (!reader)
        return false;
    const PaDeviceInfo *info = deviceIndex >= 0 ? Pa_GetDeviceInfo(deviceIndex) : nullptr;
    if (!info || (capture ? info->maxInputChannels : info->maxOutputChannels) <= 0)
        return false;
    const int count = Pa_GetDeviceCount();
    // Another count means another list. The server snapshots go too, or new identities would be
    // built from the old sinks and sources.
    if (count > 0 && g_devices.size() != size_t(count)) {
        g_devices.assign(size_t(count), CachedDevice());
        g_snapshots.clear();
    }
    if (size_t(deviceIndex) >= g_devices.size())
        return false;
    // The count can stay the same while the devices change, so the name kept for this index is
    // compared as well.
    if (!g_devices[size_t(deviceIndex)].name.empty()
        && g_devices[size_t(deviceIndex)].name != info->name) {
        // PortAudio was initialised again over another device list.
        g_devices.assign(g_devices.size(), CachedDevice());
        g_snapshots.clear();
    }
    CachedDevice &entry = g_devices[size_t(deviceIndex)];
    entry.name = info->name;
    if (!entry.known[capture]) {
        const PaHostApiInfo *host = Pa_GetHostApiInfo(info->hostApi);
        if (host && host->type == paALSA) {
            entry.identity[capture] = identityOfAlsaDevice(info->name, capture);
        } else {
            // Other host APIs get no card lookup: `card` stays empty, so sameCard is false for
            // such a device.
            entry.identity[capture] = DeviceIdentity();
            entry.identity[capture].description = info->name;
        }
        entry.known[capture] = true;
    }
    *identity = entry.identity[capture];
    return true;
}

void setDeviceIdentityResolver(DeviceIdentityResolver resolver)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_resolver = std::move(resolver);
}

std::string serverEndpointOf(int deviceIndex, bool capture)
{
    std::string endpoint;
    // The result needs no check: without `brief` serverEndpointFor returns true on every path.
    sonvia::serverEndpointFor(
        sonvia::serverEndpointQueryOf(deviceIndex, capture), capture, false, &endpoint);
    return endpoint;
}

namespace sonvia {

ServerEndpointQuery serverEndpointQueryOf(int deviceIndex, bool capture)
{
    (void)capture;
    ServerEndpointQuery query;
    const PaDeviceInfo *info = deviceIndex >= 0 ? Pa_GetDeviceInfo(deviceIndex) : nullptr;
    const std::string name = info && info->name ? info->name : "";
    if (name.empty())
        return query;
    std::string device;
    std::string server;
    if (pulseDefinition(name, &device, &server)) {
        // A PCM with a server of its own leaves the query empty, which serverEndpointFor answers
        // with "", the default.
        if (server.empty())
            query.endpoint = device;
        return query;
    }
    query.alsaCard = cardOfHardwareName(name);
    return query;
}

bool serverEndpointFor(
    const ServerEndpointQuery &query, bool capture, bool brief, std::string *endpoint)
{
    *endpoint = query.endpoint;
    if (query.alsaCard < 0)
        return true;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (brief && g_snapshots.find(std::string()) == g_snapshots.end())
        return false; // a look at the server may take its whole bound
    const PulseSnapshot &snapshot = snapshotOf(std::string());
    for (const PulseEndpoint &e : capture ? snapshot.sources : snapshot.sinks) {
        // A monitor records what a sink plays, so it cannot stand for the card's own input.
        if (capture && !e.monitorOfSink.empty())
            continue;
        const auto owner = snapshot.cards.find(e.card);
        if (owner != snapshot.cards.end() && owner->second.alsaCard == query.alsaCard) {
            *endpoint = e.name;
            return true;
        }
    }
    // Nothing matched, which includes an unreachable server with its empty lists: `endpoint` still
    // holds the query's own value, "" when serverEndpointQueryOf found a card number.
    return true;
}

} // namespace sonvia

bool isStereoMixDevice(const char *name)
{
    static const std::string pattern = toCodePage936(kStereoMixLine);
    return name && toCodePage936(name).find(pattern) != std::string::npos;
}

namespace {

bool hasChannels(const PaDeviceInfo *info, bool capture)
{
    return info && (capture ? info->maxInputChannels : info->maxOutputChannels) > 0;
}

} // namespace

bool walkDevices(bool capture, const DeviceReport &report)
{
    struct Found {
        int index;
        bool isDefault;
        std::string name;
    };
    std::vector<Found> found;
    {
        // Copied out: whoever is told may call the engine back, and the list may be read
        // again once the reader is let go.
        const sonvia::PortAudioReader reader;
        const int count = reader ? Pa_GetDeviceCount() : -1;
        if (count < 0) {
            report(-1, 0, false, "");
            return false;
        }
        const PaHostApiIndex host = Pa_GetDefaultHostApi();
        const PaDeviceIndex defaultDevice
            = capture ? Pa_GetDefaultInputDevice() : Pa_GetDefaultOutputDevice();
        // Indices run over the devices of all host APIs, so the reported ones may have gaps.
        for (int i = 0; i < count; ++i) {
            const PaDeviceInfo *info = Pa_GetDeviceInfo(i);
            if (!info || info->hostApi != host || !hasChannels(info, capture))
                continue;
            if (capture && isStereoMixDevice(info->name))
                continue;
            found.push_back({ i, i == defaultDevice, info->name ? info->name : "" });
        }
    }
    for (const Found &device : found) {
        if (!report(0, device.index, device.isDefault, device.name.c_str()))
            break;
    }
    return true;
}

int deviceForStream(int device, bool capture)
{
    if (device < 0)
        return -1;
    // Not waited for: the opening finds the device in the list once it is read.
    const sonvia::PortAudioReader reader { 0 };
    if (!reader || sonvia::portAudioListAwaitsServer())
        return DeviceNotKnownYet;
    if (device >= Pa_GetDeviceCount())
        return -1;
    const PaDeviceInfo *info = Pa_GetDeviceInfo(device);
    // The same host API and channel tests as in walkDevices, so an index reported there is
    // accepted here while the list is unchanged.
    if (!info || info->hostApi != Pa_GetDefaultHostApi() || !hasChannels(info, capture))
        return -1;
    return device;
}
