/*
 * Sets up mixers and captures for a chosen source and mode. select() stops running captures and
 * stores the choice, then routes the microphone, a player's sound or the system sound. System
 * sound on one card is a matter of programming that card; when the microphone and speakers sit on
 * different cards, each is programmed separately and a second capture is opened on the playback
 * card. Failures are logged and collected as codes, and many of them do not stop the routing, so a
 * true result does not mean that every control was set.
 */
#include "platform/mixer_routing.h"

#include "platform/codepage936.h"
#include "platform/device_identity.h"
#include "platform/mixer_backend.h"
#include "platform/portaudio_setup.h"

#include <algorithm>
#include <cstring>
#include <portaudio.h>

MixerRoutingHost::~MixerRoutingHost() = default;

namespace {

struct CodeMessage {
    int code;
    const char *message;
};

// Several codes share a text but tell apart the branch that failed: -10 and -11 come from the
// microphone route with a selector, -1100 and -1101 from the one without, and the 210 and 1210
// groups from programCard().
const CodeMessage kMessages[] = {
    { -5, "录音设备没有打开。" },
    { -6, "扬声器功能没有打开" },
    { -10, "设置麦克风操作失败，无法继续执行相关操作。" },
    { -11, "设置麦克风音量的操作失败，无法继续执行相关操作。" },
    { -1100, "设置麦克风静音操作失败，无法继续执行相关操作。" },
    { -1101, "设置立体声混音操作失败，请检查相关声卡是否有立体声混音功能。" },
    { -210, "设置立体声混音操作失败，无法继续执行相关操作。" },
    { -211, "设置麦克风音量的操作失败，无法继续执行相关操作。" },
    { -1210, "设置麦克风静音操作失败，无法继续执行相关操作。" },
    { -1211, "设置立体声混音操作失败，请检查相关声卡是否有立体声混音功能。" },
};

// A device as the routing looks at it: PortAudio's record and its card.
struct DeviceView {
    int index = -1;
    std::string name; // PortAudio's, empty when it has none
    DeviceIdentity identity;
};

// Name and identity are looked up separately: a device without a PortAudio name can still succeed,
// because the result depends on the identity alone.
bool viewDevice(int index, bool capture, DeviceView *view)
{
    view->index = index;
    view->name.clear();
    // The name is copied while the reader is in scope, since the info record belongs to PortAudio.
    if (const sonvia::PortAudioReader reader; reader && index >= 0) {
        if (const PaDeviceInfo *info = Pa_GetDeviceInfo(index); info && info->name)
            view->name = info->name;
    }
    return queryDeviceIdentity(index, capture, &view->identity);
}

std::string deviceLine(const DeviceView &d)
{
    return "[" + std::to_string(d.index) + "]:module:" + d.identity.module
        + "-name:" + d.name + "-desc:" + d.identity.description;
}

} // namespace

MixerRouting::MixerRouting(MixerBackend &mixer, MixerRoutingHost &host,
    const std::vector<SoundCardEntry> &cards, int cardCount)
    : m_mixer(mixer)
    , m_host(host)
    , m_cards(cards)
    , m_cardCount(cardCount)
{
}

std::string MixerRouting::messageFor(int code)
{
    for (const CodeMessage &m : kMessages) {
        if (m.code == code)
            return m.message;
    }
    return std::string();
}

void MixerRouting::record(int code)
{
    // The code and message keep the latest failure, while `codes` gathers them all in order.
    // Callers may pass no error object; the log line is written either way.
    if (m_error) {
        m_error->code = code;
        m_error->message = messageFor(code);
        m_error->codes.push_back(code);
    }
    // The sign is dropped in the log: -210 is written as "210 Fail for:" and its text.
    m_host.log(std::to_string(-code) + " Fail for:" + messageFor(code), true);
}

void MixerRouting::beginLine(const char *prefix)
{
    m_host.log(std::string(prefix) + "Begin 选择模式：mode=" + std::to_string(m_mode)
            + " source=" + std::to_string(m_source) + "player:" + m_player,
        true);
}

void MixerRouting::endLine(const char *prefix)
{
    m_host.log(std::string(prefix) + "End 选择模式" + std::to_string(m_mode), true);
}

// Mode 1 takes the microphone whatever the source is. For other modes, source 1 means system sound
// and any other source the player's.
bool MixerRouting::select(int source, const std::string &player, int mode, MixerRouteError *error)
{
    m_source = source;
    m_player = player;
    m_mode = mode;
    m_error = error;
    // Both captures stop before any mixer is touched, so that nothing from the earlier route keeps
    // running. The settings are stored before routing and therefore stay even if it fails.
    m_host.stopPlayerCapture();
    m_host.stopSecondCapture();
    m_host.storeSettings(source, player, mode);
    if (mode == 1)
        return routeMicrophone(true);
    if (source == 1)
        return routeSystemSound();
    return routePlayerSound();
}

// `stopOnFailure` matters only with a source selector: there, a failed selection or volume ends
// the route before the mutes are set. Without a selector each step is tried regardless and the
// result is true.
bool MixerRouting::routeMicrophone(bool stopOnFailure)
{
    const int mx = captureMixerId();
    if (m_mixer.hasSourceSelector(mx)) {
        beginLine("1 ");
        if (!m_mixer.selectRecordingSource(mx, kMicrophoneLine)) {
            record(-10);
            if (stopOnFailure)
                return false;
        }
        if (!m_mixer.setLineVolume(mx, kMicrophoneLine, 80)) {
            record(-11);
            if (stopOnFailure)
                return false;
        }
        // From here on results are ignored: a card with a selector may well have no separate mute
        // or stereo mix line.
        m_mixer.setLineMute(mx, kMicrophoneLine, false);
        m_mixer.setLineMute(mx, kStereoMixLine, true);
        endLine("1 ");
        return true;
    }
    beginLine("110 ");
    if (!m_mixer.setLineMute(mx, kMicrophoneLine, false))
        record(-1100);
    if (!m_mixer.setLineMute(mx, kStereoMixLine, true))
        record(-1101);
    // Without a selector the two lines are mixed together, so the stereo mix is turned down to 0
    // as well as muted. The volume results are not recorded.
    m_mixer.setLineVolume(mx, kMicrophoneLine, 80);
    m_mixer.setLineVolume(mx, kStereoMixLine, 0);
    endLine("110 ");
    return true;
}

bool MixerRouting::routePlayerSound()
{
    // The result is not used: player capture starts even when the microphone could not be set up,
    // and the failure is still recorded.
    routeMicrophone(true);
    m_host.stopPlayerCapture();
    if (m_mode == 2 || m_mode == 3) {
        m_host.log("XP:播放器声器" + m_player, true);
        m_host.startPlayerCapture(m_player);
    }
    return true;
}

// Both branches leave the stereo mix audible at 80. In mode 3 the microphone is open at 80 beside
// it; in any other mode it is muted at 0. Failures are recorded but do not stop the remaining
// steps. `mode` is a parameter because the caller may need something other than the selected mode,
// which is what the log lines still show.
void MixerRouting::programCard(int mx, int mode)
{
    const bool karaoke = mode == 3;
    // With a selector the source is chosen first, and only that and the microphone volume record
    // an error. Without one the two mutes decide what is recorded, so they are the steps that
    // record errors.
    if (m_mixer.hasSourceSelector(mx)) {
        beginLine("21 ");
        if (!m_mixer.selectRecordingSource(mx, kStereoMixLine))
            record(-210);
        if (!m_mixer.setLineVolume(mx, kMicrophoneLine, karaoke ? 80 : 0))
            record(-211);
        m_mixer.setLineMute(mx, kMicrophoneLine, !karaoke);
        m_mixer.setLineVolume(mx, kStereoMixLine, 80);
        m_mixer.setLineMute(mx, kStereoMixLine, false);
        endLine("21 ");
        return;
    }
    beginLine("121 ");
    if (!m_mixer.setLineMute(mx, kMicrophoneLine, !karaoke))
        record(-1210);
    if (!m_mixer.setLineMute(mx, kStereoMixLine, false))
        record(-1211);
    m_mixer.setLineVolume(mx, kMicrophoneLine, karaoke ? 80 : 0);
    m_mixer.setLineVolume(mx, kStereoMixLine, 80);
    endLine("121 ");
}

bool MixerRouting::routeSystemSound()
{
    // With a single card the devices need no lookup. Any other count, 0 included, requires both
    // identities, and a missing one ends the route before a mixer is changed.
    bool sameCardForBoth = m_cardCount == 1;
    if (!sameCardForBoth) {
        DeviceView in;
        DeviceView out;
        const std::string count = std::to_string(m_cardCount);
        if (!viewDevice(m_host.microphoneDevice(), true, &in)) {
            m_host.log("有多个声卡，但捕获设备返回为NULL，【声卡数:" + count + "】", true);
            record(-5);
            return false;
        }
        if (!viewDevice(m_host.outputDevice(), false, &out)) {
            m_host.log("有多个声卡，但扬声器返回为NULL，【声卡数:" + count + "】", true);
            record(-6);
            return false;
        }
        sameCardForBoth = sameCard(in.identity, out.identity);
    }
    if (sameCardForBoth) {
        programCard(captureMixerId(), m_mode);
        return true;
    }
    // Passing false lets the route go on after a microphone failure, since the system sound comes
    // from the other card.
    routeMicrophone(false);
    reopenSecondCapture();
    // The second capture is marked as a source only once it has started.
    if (m_host.startSecondCapture())
        m_host.markSecondCaptureSource();
    // The playback card records only its stereo mix; the microphone comes from the other card.
    programCard(playbackMixerId(), 2);
    return true;
}

// Returns -1 when no card fits, and every mixer operation then fails by the backend's contract, so
// callers do not check for it.
int MixerRouting::mixerOf(bool capture)
{
    // One card serves both directions, so the direction and the device are not looked at.
    if (m_cardCount == 1)
        return m_mixer.firstRecordingMixer();
    DeviceIdentity identity;
    if (!queryDeviceIdentity(
            capture ? m_host.microphoneDevice() : m_host.outputDevice(), capture, &identity))
        return -1;
    // The card's own mixer where the device names it; else the card whose mixer carries the
    // device's description. An empty description names no card.
    if (identity.mixer >= 0) {
        // A mixer number that the inventory does not hold does not end the search; the description
        // is tried next.
        for (const SoundCardEntry &card : m_cards) {
            if (card.recordingMixerId == identity.mixer)
                return card.recordingMixerId;
        }
    }
    if (identity.description.empty())
        return -1;
    for (const SoundCardEntry &card : m_cards) {
        // Playback is matched by its playback name, yet the id returned is still the recording
        // mixer, because that is where the card's stereo mix is controlled.
        if ((capture ? card.recordingName : card.playbackName) == identity.description)
            return card.recordingMixerId;
    }
    return -1;
}

int MixerRouting::captureMixerId()
{
    return mixerOf(true);
}

int MixerRouting::playbackMixerId()
{
    return mixerOf(false);
}

// Looks for an input on the speakers' card, so that its stereo mix can be recorded beside the
// microphone. If none is found, the second capture is left as it was.
void MixerRouting::reopenSecondCapture()
{
    if (m_cardCount == 1)
        return;
    DeviceView in;
    DeviceView out;
    viewDevice(m_host.microphoneDevice(), true, &in);
    viewDevice(m_host.outputDevice(), false, &out);
    m_host.log("pidIn" + deviceLine(in) + "pdiOut" + deviceLine(out), false);
    // Without a known playback card there is nothing to search for, and on a shared card the first
    // capture is enough.
    if (out.identity.card.empty() || sameCard(in.identity, out.identity))
        return;
    int count = 0;
    // PortAudio reports failure as a negative count, which is clamped to 0 so the loop does not
    // run.
    if (const sonvia::PortAudioReader reader {})
        count = std::max(0, int(Pa_GetDeviceCount()));
    for (int i = 0; i < count; ++i) {
        DeviceView device;
        const bool hasInput = viewDevice(i, true, &device);
        m_host.log("pid" + deviceLine(device), false);
        // Outputs drop out here too, as the identity was asked for in the capture direction.
        if (!hasInput || !sameCard(device.identity, out.identity))
            continue;
        m_host.log("选择模式：虽是多声卡 ，但扬声器和录音处于不同的声卡[" + device.identity.module
                + "][" + device.identity.description + "]",
            false);
        if (m_host.secondCaptureDevice() == i)
            continue;
        // The old capture is closed before the new one is opened, and the search ends with this
        // device.
        m_host.closeSecondCapture();
        m_host.openSecondCapture(i);
        return;
    }
}

// Converts to code page 936 and cuts the text to fit, always ending it with a zero byte. A null
// buffer or a size of 0 leaves everything untouched.
void copyCodePage936(const std::string &utf8, char *buffer, size_t size)
{
    if (!buffer || size == 0)
        return;
    const std::string gbk = toCodePage936(utf8);
    size_t n = 0;
    // Whole characters only: a GBK lead byte is 0x81..0xFE and takes the next byte with it.
    while (n < gbk.size()) {
        const size_t width = static_cast<unsigned char>(gbk[n]) >= 0x81 ? 2 : 1;
        // One byte is kept for the terminator. Two double-byte characters in a buffer of 4 leave
        // room for 3 bytes, so the first is copied and the second is dropped whole; a size of 1
        // yields an empty string.
        if (n + width > size - 1)
            break;
        n += width;
    }
    memcpy(buffer, gbk.data(), n);
    buffer[n] = 0;
}
