#pragma once
// Watches the sound server for the whole process: one connection, on an event thread of its
// own, that knows at any moment whether a PulseAudio-protocol server answers, and wakes its
// listeners when one comes, goes, or changes its devices.
//
// Nothing is polled while no server answers: the watch sleeps on the server's socket folder
// (inotify) and tries again when a socket appears there, or after a long pause for a server
// at an address it cannot watch. Where the folder does not exist yet, the watch sleeps on its
// nearest existing ancestor and moves down as the folders are made. A server that accepts the
// connection but does not answer (a stopped or stalled process) keeps the watch waiting at no cost
// until it answers or goes.
//
// It also serves the PortAudio road: PortAudio reaches a sound server through the ALSA
// plug-in, whose streams die with the server's connection; a stream that died while stopped
// is not noticed until it is started, and PortAudio's start of such a stream never returns.
// So the road notes the server connection a stream was made under and starts no stream whose
// connection has ended since.
#include <sonvia/sonvia_global.h>

#include <functional>
#include <memory>

namespace sonvia {

class SONVIA_AUTOTEST_EXPORT ServerWatch {
public:
    enum class Presence {
        Unknown, // connecting: a server accepted the connection but has not answered yet
        Ready, // a server answers
        Absent, // nothing listens at the server's address
    };

    struct Connection;
    // The server connection as it is now; null while none is under way.
    static std::shared_ptr<const Connection> current();
    // The server answered on `connection` and the connection has ended since. For a
    // connection that had not answered when a stream was made under it (still being made, or
    // refused by a server that was not listening yet), the stream may have reached a server
    // the watch reached only later: ended once a connection that answered since has ended.
    // With no server at all, nothing answers and nothing ends.
    static bool ended(const std::shared_ptr<const Connection> &connection);

    // What the watch knows of the server now. On the first call of the process the watch is
    // started and this waits up to `firstAnswerMs` for its first answer (a server that is up
    // answers in a few milliseconds; one that is not there is refused at once); later calls
    // never wait, whether it answered or not.
    static Presence presence(int firstAnswerMs = FirstAnswerMs);
    static constexpr int FirstAnswerMs = 80;

    // Whether the server answers a question now, asked on the watch's connection and waited
    // for at most `boundMs`: a server that is there but stopped or stalled does not. While a
    // question is unanswered (the watch asks one now and then of its own), no new one is
    // asked: its answer is waited for until `boundMs` after it was asked, so a server that
    // has kept it waiting that long gets None at once.
    enum class Reply {
        None, // no server, or it did not answer in time
        NoOutput, // it answers but has no output to record from (its devices are away)
        Ready, // it answers and has an output
    };
    static Reply ask(int boundMs);
    // ask(), waited for until the server would count as hung: an answer that comes later than
    // that tells the listeners, so None here is always followed by a call once it answers.
    static Reply askUntilHung();
    // How long the question to the server under way has waited for its answer; 0 when none
    // is. Never waits.
    static int unansweredMs();
    // How often the calling thread has waited in ask() for an answer that did not come within
    // its bound, held up for as long each time.
    static unsigned waitsInVain();
    // A server whose connection stands has left a question unanswered for so long that it is
    // taken to hang (stopped, stalled): calls that would wait on it do not. Never waits.
    static bool hung();

    // How many sources of its own (monitors of outputs left out) and outputs the answering
    // server has, as last counted after a change; -1 while not known (no server answers, or
    // not counted yet). Never waits.
    static int sources();
    static int sinks();

    // Called on the watch's thread whenever the server comes or goes, or adds or removes a
    // source or sink. It must only take note (the watch waits for it) and must not call the
    // watch. Returns an id for removeListener, which waits for a call under way.
    static int addListener(std::function<void()> listener);
    static void removeListener(int id);
};

} // namespace sonvia
