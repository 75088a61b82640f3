#pragma once
#include <sonvia/sonvia_global.h>

// Why a capture mode change failed. The application clears it before each call; the engine
// writes it only when a step fails, or with CaptureWaitsForServer.
struct CaptureError {
    int code; // 0 none, negative a refusal, CaptureWaitsForServer
    char message[516]; // NUL-terminated text in code page 936 (GBK), shown to the user
};

static_assert(sizeof(CaptureError) == 520, "CaptureError is 520 bytes");

// setCaptureMode returned true but the accompaniment is not captured yet: the sound server
// does not answer (or has no output to record from), so the choice is kept and captured as
// soon as it does; IAudioCaptureChannel::NotifyCaptureModeMade tells when, and
// NotifyCaptureModeLost when the server refuses it then. Meanwhile the engine records as
// before the call.
constexpr int CaptureWaitsForServer = 1;

// Fills `error` with `code` and the reason setCaptureMode gives with it (an empty message for
// a code it never gives): for a refusal told later, such as the code of
// IAudioCaptureChannel::NotifyCaptureModeLost.
SONVIA_EXPORT void describeCaptureError(int code, CaptureError *error);
