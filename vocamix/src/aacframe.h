#pragma once

#include <QtCore/QByteArray>

// One encoded packet as the program keeps it: its own copy of the bytes and what the engine
// said about them.
struct AacFrame {
    QByteArray buf;
    int sampleCount = 0; // PCM samples the packet encodes (4096)
    double timeStamp = 0; // capture time, microseconds
};
