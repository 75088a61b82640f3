// Capture mode selection: which accompaniment source runs and how it is mixed with the
// microphone. On the loopback road the plug-ins are the sources: looptap for the system
// sound, grablet for one player program's sound.
#include "audiostream_p.h"
#include "platform/codepage936.h"

#include <sonvia/captureerror.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

struct CaptureFailure {
    int code;
    const char *message; // UTF-8; CaptureError carries it as code page 936
};

const CaptureFailure AccompanimentUnavailable { -20, "所选的伴奏模式暂不可用。" };
const CaptureFailure InvalidSettings { -21, "采集设置无效。" };
const CaptureFailure NoLoopbackPlugin { -30, "没有找到系统声音采集组件，无法采集系统声音。" };
const CaptureFailure LoopbackFailed { -31, "系统声音采集启动失败，请检查声音服务是否正常。" };
const CaptureFailure NoPlayerPlugin { -40, "没有找到播放器声音采集组件，无法采集播放器声音。" };
const CaptureFailure PlayerNotFound { -41, "没有找到播放器程序，请重新选择播放器。" };

void setError(CaptureError *error, const CaptureFailure &failure)
{
    if (!error)
        return;
    error->code = failure.code;
    std::memset(error->message, 0, sizeof error->message);
    const std::string text = toCodePage936(failure.message);
    std::memcpy(error->message, text.data(), std::min(text.size(), sizeof error->message - 1));
}

bool needsAccompaniment(int mode)
{
    return mode == 2 || mode == 3;
}

bool selectModeWithLoopback(
    AudioStreamPrivate &d, const CaptureSettings &wanted, CaptureError *error)
{
    // The producers deliver under the accompaniment lock only, so stopping them while we hold
    // the engine lock never waits on one of their deliveries.
    if (d.looptap)
        d.looptap->stop();
    if (d.grablet)
        d.grablet->stop();

    const CaptureFailure *failure = nullptr;
    if (needsAccompaniment(wanted.mode)) {
        if (wanted.source == 1) {
            d.encoderLog << logStamp() << "Avrt:系统声音" << std::endl;
            if (!d.looptap)
                failure = &NoLoopbackPlugin;
            else if (!d.looptap->start())
                failure = &LoopbackFailed;
        } else {
            d.encoderLog << logStamp() << "Avrt:播放器声器" << wanted.player << std::endl;
            if (!d.grablet) {
                failure = &NoPlayerPlugin;
            } else {
                const int player = d.grablet->findPlayer(wanted.player);
                if (player > 0)
                    d.grablet->start(player);
                else
                    failure = &PlayerNotFound;
            }
        }
    }

    // The choice stands even when its source cannot run, as the application keeps it too:
    // accompaniment-only then records silence and karaoke the plain microphone, and the
    // user is told why.
    d.settings = wanted;
    if (failure) {
        d.encoderLog << logStamp() << -failure->code << " Fail for:" << failure->message
                     << std::endl;
        setError(error, *failure);
        return false;
    }
    return true;
}

bool selectModeWithoutLoopback(
    AudioStreamPrivate &d, const CaptureSettings &wanted, CaptureError *error)
{
    return d.setCaptureModeWithMixer(&wanted, error);
}
    if (d.looptap)
        d.looptap->stop();
    if (d.grablet)
        d.grablet->stop();
    d.settings = wanted;
    return true;
}

} // namespace

bool AudioStreamPrivate::setCaptureMode(const CaptureSettings *requested, CaptureError *error)
{
    if (!requested)
        return false;
    // Our own copy, so the caller's player path is read only within its 260 bytes, however
    // it ends.
    CaptureSettings wanted;
    std::memcpy(&wanted, requested, sizeof wanted);
    wanted.player[sizeof wanted.player - 1] = '\0';
    if (wanted.mode < 1 || wanted.mode > 3
        || (needsAccompaniment(wanted.mode) && wanted.source != 1 && wanted.source != 2)) {
        setError(error, InvalidSettings);
        return false;
    }

    std::lock_guard<std::recursive_mutex> guard(engineLock);
    if (loopbackRoad)
        return selectModeWithLoopback(*this, wanted, error);
    return selectModeWithoutLoopback(*this, wanted, error);
}
