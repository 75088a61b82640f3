#pragma once
// The reasons a capture mode change is refused, as the user reads them.
struct CaptureError;

struct CaptureFailure {
    int code;
    const char *message; // UTF-8; CaptureError carries it as code page 936
};

namespace capturefailure {
extern const CaptureFailure InvalidSettings;
extern const CaptureFailure NoLoopbackPlugin;
extern const CaptureFailure LoopbackFailed;
extern const CaptureFailure NoPlayerPlugin;
extern const CaptureFailure PlayerNotFound;
extern const CaptureFailure NoServerForPlayer;
} // namespace capturefailure

// Writes the failure into `error` (nothing when null).
void setCaptureError(CaptureError *error, const CaptureFailure &failure);
