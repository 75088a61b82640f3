#pragma once
#include <sonvia/sonvia_global.h>

// The capture mode the application asks for: which accompaniment source, which player
// program, and how the accompaniment is mixed with the microphone. A plain record whose
// layout is part of the binary contract.
struct CaptureSettings {
    int source; // 1 system sound, 2 a player program's sound
    char player[260]; // NUL-terminated path of the player's executable, locale encoding
    int mode; // 1 microphone only, 2 accompaniment only, 3 karaoke
};

static_assert(sizeof(int) == 4, "the capture records need 32-bit int");
static_assert(sizeof(CaptureSettings) == 268, "CaptureSettings is 268 bytes");
