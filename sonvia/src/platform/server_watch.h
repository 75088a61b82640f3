#pragma once
// Watches the sound server for the PortAudio road. PortAudio reaches a sound server through
// the ALSA plug-in, whose streams die with the server's connection; a stream that died while
// stopped is not noticed until it is started, and PortAudio's start of such a stream never
// returns. So the road notes the server connection a stream was made under and starts no
// stream whose connection has ended since.
#include <sonvia/sonvia_global.h>

#include <memory>

namespace sonvia {

class ServerWatch {
public:
    struct Connection;
    // The server connection as it is now: one is made (once per process, and again after
    // each loss) when none is alive. It may be still connecting, or never connect.
    static std::shared_ptr<const Connection> current();
    // The server answered on `connection` and the connection has ended since. False for a
    // connection that never answered: no stream can have been made through it.
    static bool ended(const std::shared_ptr<const Connection> &connection);
};

} // namespace sonvia
