// Capture mode selection. This version serves the microphone-only mode; modes that need an
// accompaniment are refused with a reason until their sources are wired in.
#include "audiostream_p.h"

#include <sonvia/captureerror.h>

#include <iconv.h>

#include <cstring>

namespace {

// CaptureError::message is GBK text; our sources are UTF-8.
void setError(CaptureError *error, int code, const char *utf8Message)
{
    if (!error)
        return;
    error->code = code;
    std::memset(error->message, 0, sizeof error->message);
    iconv_t converter = iconv_open("GBK", "UTF-8");
    if (converter == iconv_t(-1))
        return;
    char *in = const_cast<char *>(utf8Message);
    size_t inLeft = std::strlen(utf8Message);
    char *out = error->message;
    size_t outLeft = sizeof error->message - 1;
    iconv(converter, &in, &inLeft, &out, &outLeft);
    iconv_close(converter);
}

} // namespace

bool AudioStreamPrivate::setCaptureMode(const CaptureSettings *requested, CaptureError *error)
{
    if (!requested)
        return false;
    std::lock_guard<std::recursive_mutex> guard(engineLock);
    const bool knownSource = requested->source == 1 || requested->source == 2;
    if (!knownSource || requested->mode != 1) {
        setError(error, -20, "所选的伴奏模式暂不可用。");
        return false;
    }
    // Producers deliver under the accompaniment lock only, so stopping them here cannot wait
    // on a delivery that waits for the engine lock.
    if (looptap)
        looptap->stop();
    if (grablet)
        grablet->stop();
    settings.source = requested->source;
    settings.mode = requested->mode;
    // The caller's path may lack its terminator: never read past the field.
    std::memcpy(settings.player, requested->player, sizeof settings.player);
    settings.player[sizeof settings.player - 1] = '\0';
    return true;
}
