#pragma once
// What the engine does for every state of the sound server and of a wanted device, with the
// accompaniment's choice made or waiting, at every event: one table, as data. The keeper and
// the capture mode's changes look their decisions up in it, so that the case next to a known
// one takes the same road instead of whichever path it happens to reach.
//
// Its rules, in short:
// - A server that went after it answered keeps a choice as a hung one does: the choice is
//   kept, told as waiting, and captured once a server answers. Only where no server has
//   answered in this run do the streams and the system sound go to the cards themselves.
// - A device the server lacks is missing (603), whether it went while the program ran or was
//   never there at the start; nothing is recorded in its place, and it is opened when it comes.
// - A server that has just come back is still making its devices: a device it lacks, or
//   loses, in that moment went with the server that went (600), and is missing only if it
//   stays away.
// - An output's monitor is never recorded as the microphone: a server with only a monitor
//   left has no microphone.
// - Record pressed while the microphone is being opened on a server that answers counts: the
//   take begins once the microphone runs, or the channel hears why it cannot.
// - Record or Play pressed while the server hangs counts: the stream starts once the server
//   answers, so a server that answers late, as on a busy machine, costs the take nothing.
// - A choice that keeps the source that runs does not touch it; a choice that is refused
//   changes nothing that runs.
// - A notice about a choice (601, 604) is given only while that choice is the newest.
#include <sonvia/sonvia_global.h>

#include <cstdint>

namespace sonvia::policy {

enum class Server : uint8_t {
    Answering, // a server answers
    // A server answers again, and the stream lost with the one before it opened again on it
    // (or was refused by it) a moment ago: the devices the server makes after its start may
    // still come or go. As the stream sees it.
    Returning,
    Hung, // a server holds the connection but does not answer (stopped, stalled)
    Gone, // nothing answers now, and a server answered earlier in this run
    NeverSeen, // no server has answered in this run: the streams are on the cards themselves
};

// The device the event is about: the microphone for Record, the output for Play, either
// for the others.
enum class Device : uint8_t {
    There,
    Missing, // the server (or, with none, the cards) lacks it
    MonitorOnly, // of the microphone: only an output's monitor is left, which is no microphone
    // Being opened (again) by the keeper on a server that answers, which has not said yet
    // whether it has the device: it was lost with a server, or missing while none answered.
    Opening,
};

enum class Choice : uint8_t {
    Made, // what was chosen runs (or nothing needs a source)
    Waiting, // a choice kept for a server that did not answer
};

enum class Event : uint8_t {
    Start, // the application opens the stream
    Choose, // a mode or player choice that needs a source not running now
    Record, // the microphone is started
    Play, // the output is started
    Loss, // the stream dies under the engine
    Return, // a server answers again, or the device is opened again
    Restart, // the server went and came back: told as a loss, then as a return
    ListChanged, // the server's (or the cards') devices changed
};
constexpr int EventCount = 8;

enum class Action : uint8_t {
    Open, // done now on the server (a stream opened or started, a source captured)
    OnCards, // done now on the cards themselves (PortAudio's ALSA host, the card mixers)
    KeepChoice, // the choice is kept and captured once a server answers
    AwaitServer, // the stream is opened again once a server answers; starting it fails meanwhile
    AwaitDevice, // the stream is opened again once the device is there; starting it fails
    Refuse, // the call fails at once; nothing that runs changes
    // The call succeeds, and what it asks is done once the stream the keeper is opening is
    // open (Record: the microphone starts then); should it not open, the channel hears why.
    WhenOpen,
    // The call succeeds, and what it asks is done once the server answers: where the stream
    // speaks to the server itself the request goes out behind those before it; where starting
    // waits for the server's answer (PortAudio's road, through the ALSA plug-in) the keeper
    // starts the stream then. A server that went ends the stream instead, and the channel
    // hears of the loss.
    ToServer,
    Nothing, // nothing changes
};

// What the window shows for a cell (the texts are the window's).
enum class Notice : uint8_t {
    None, // its state text
    ServerLost, // 声音服务已断开
    AccompanimentWaits, // 伴奏等待声音服务
    DeviceMissing, // 没有找到麦克风 (the microphone), 没有找到声音输出设备 (the output)
};

struct Cell {
    Action action;
    // What the capture channel is told about the stream (IAudioCaptureChannel's 600, 602,
    // 603), 0 nothing. After a loss, a return is told only if the loss was.
    int streamCode;
    // About the choice: for Choose, the code setCaptureMode gives (CaptureWaitsForServer or
    // 0); otherwise the notification (604 for a waiting choice now captured; a source that
    // cannot be had again is told 601 instead), 0 nothing.
    int choiceCode;
    Notice notice;
};

SONVIA_AUTOTEST_EXPORT Cell decide(Server server, Device device, Choice choice, Event event);

// The server's state from what the watch says now (`ready`: it answers; `absent`: nothing
// listens) and whether one answered earlier in this run.
constexpr Server serverState(bool ready, bool absent, bool seenInRun)
{
    if (ready)
        return Server::Answering;
    if (!absent)
        return Server::Hung;
    return seenInRun ? Server::Gone : Server::NeverSeen;
}

} // namespace sonvia::policy
