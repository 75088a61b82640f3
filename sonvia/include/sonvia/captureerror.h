#pragma once
#include <sonvia/sonvia_global.h>

// Why a capture mode change failed. The application clears it before each call; the engine
// writes it only when a step fails.
struct CaptureError {
    int code; // 0 none, otherwise negative
    char message[516]; // NUL-terminated text in code page 936 (GBK), shown to the user
};

static_assert(sizeof(CaptureError) == 520, "CaptureError is 520 bytes");

// Fills `error` with `code` and the reason setCaptureMode gives with it (an empty message for
// a code it never gives): for a refusal told later, such as the code of
// IAudioCaptureChannel::NotifyCaptureModeLost.
SONVIA_EXPORT void describeCaptureError(int code, CaptureError *error);
